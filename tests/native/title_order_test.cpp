// The catalogue's order of flight titles.
#include "flights/catalogue.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

TEST(TitleOrder, CapitalsFoldThenBytesCompareUnsigned)
{
    std::vector<std::string> titles = { "Beta", "alpha", "_x", " Program Generated Temporary Flight", "\xe9t\xe9",
                                        "zulu", "ALPHA 2", "" };
    std::stable_sort(titles.begin(), titles.end(),
                     [](const std::string& a, const std::string& b) { return kiv_compare_titles(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(titles, (std::vector<std::string>{ "", " Program Generated Temporary Flight", "_x", "alpha", "ALPHA 2", "Beta",
                                                 "zulu", "\xe9t\xe9" }));
    EXPECT_EQ(kiv_compare_titles("Interlaken", "INTERLAKEN"), 0);
    // '[' lies between the capitals and the small letters: capitals are folded first, so it sorts
    // before "A" as it does before "a".
    EXPECT_LT(kiv_compare_titles("[", "A"), 0);
    EXPECT_LT(kiv_compare_titles("[", "a"), 0);
    // Every capital is folded, the last one too: "_" lies between "Z" and "a".
    EXPECT_LT(kiv_compare_titles("_x", "Zulu"), 0);
    EXPECT_GT(kiv_compare_titles("Zulu", "_x"), 0);
}
