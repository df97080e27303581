// The Windows test programs' entry: in 32-bit code the stand-in text fields and combo boxes take the
// place of Wine's own before any window is made (host/text_controls.h); then GoogleTest runs.
#include <gtest/gtest.h>
#include "text_controls.h"

int main(int argc, char** argv)
{
    vantor::use_standin_text_controls();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
