// A case that never ends, for the test of the time limit each case has when a program runs its cases
// in one process (tests/support/test_main.cpp): the program must end with a line naming the case.
#include <gtest/gtest.h>
#include <windows.h>

TEST(CaseTimeLimit, AHangingCaseEndsTheProgram)
{
    Sleep(INFINITE);
}
