/*
 * Checks the table of base and mark pairs and the function that joins combining marks to their
 * base characters. The table tests pin its size, its rows per mark and its order. The last test
 * runs whole strings through composeMarks(), including marks that must stay as they are.
 */
#include <gtest/gtest.h>

#include <map>

#include "text/ComposeMarks.h"
#include "text/ComposeTable.h"

namespace {

TEST(ComposeTable, HasTheRowsPerMark) {
    ASSERT_EQ(kComposeTableSize, 527u);
    std::map<std::uint32_t, int> perMark;
    for (std::size_t i = 0; i < kComposeTableSize; ++i) ++perMark[kComposeTable[i].mark];
    // The counts add up to 527, the size asserted above. A mark that isn't listed fails too,
    // because the whole maps are compared.
    const std::map<std::uint32_t, int> expected = {
        {0x0300, 84}, {0x0301, 118}, {0x0302, 32}, {0x0303, 28}, {0x0304, 44}, {0x0306, 32}, {0x0308, 54},
        {0x0309, 24}, {0x030A, 6},   {0x030C, 37}, {0x031B, 4},  {0x0323, 42}, {0x0327, 22}};
    EXPECT_EQ(perMark, expected);
}

// The comparison is strict, so a duplicate pair fails as well as a misplaced one.
TEST(ComposeTable, IsSortedByBaseThenMark) {
    for (std::size_t i = 1; i < kComposeTableSize; ++i) {
        const auto& a = kComposeTable[i - 1];
        const auto& b = kComposeTable[i];
        EXPECT_TRUE(a.base < b.base || (a.base == b.base && a.mark < b.mark)) << i;
    }
}

TEST(ComposeTable, KeepsTheExcludedGreekDialytikaTonos) { EXPECT_EQ(lookupComposition(0x0308, 0x0301), 0x0344u); }

struct Case {
    const char* what;
    std::u32string in;
    std::u32string out;
};

// A composed result is the base for the next mark: A with U+0302 gives U+00C2, which with U+0301
// gives U+1EA4.
TEST(ComposeMarks, TableOfCases) {
    const Case cases[] = {
        {"e acute", U"e\u0301", U"\u00E9"},
        {"dot below then circumflex", U"A\u0323\u0302", U"\u1EAC"},
        {"circumflex then acute", U"A\u0302\u0301", U"\u1EA4"},
        {"dot above is not one of the marks", U"e\u0307", U"e\u0307"},
        {"mark at the start", U"\u0301e", U"\u0301e"},
        {"mark without a pair", U"q\u0301", U"q\u0301"},
        {"only the code point right before", U"ae\u0301", U"a\u00E9"},
        {"cedilla", U"c\u0327", U"\u00E7"},
        {"horn and hook", U"o\u031B\u0309", U"\u1EDF"},
        {"plain text untouched", U"ID 12", U"ID 12"},
        {"empty", U"", U""},
    };
    for (const Case& c : cases) EXPECT_EQ(composeMarks(c.in), c.out) << c.what;
}

}  // namespace
