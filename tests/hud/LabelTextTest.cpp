// Label strings per mode and the parsing of "Label Text".
#include <gtest/gtest.h>

#include <cmath>

#include "hud/HudSettings.h"
#include "hud/LabelText.h"
#include "core/Hash01.h"
#include "vision/Target.h"

namespace {

// The top-left corner is fixed at (100, 100), so only the size and the id vary. The seed keeps the
// Target default unless a test sets it.
Target box(float w, float h, std::int32_t id = 1) {
    Target t;
    t.id = id;
    t.x0 = 100;
    t.y0 = 100;
    t.x1 = 100 + w;
    t.y1 = 100 + h;
    t.cx = 100 + w / 2;
    t.cy = 100 + h / 2;
    t.presence = 1;
    return t;
}

// Anything outside ASCII becomes '?', so this suits only plain labels. The test for composed
// letters compares the UTF-32 strings directly.
std::string narrow(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// The output starts out filled, so a formatter that appended to it or left it untouched would fail
// every label check.
std::string label(const Target& t, int mode, const std::vector<std::u32string>& words = {}, double time = 0) {
    std::u32string out = U"stale";
    formatLabel(t, mode, time, words, out);
    return narrow(out);
}

}  // namespace

// The class comes from the proportions. A height of 1.4 times the width is a person and 1.34 is
// not; a width of 1.5 times the height is a vehicle and 1.4 is not. The two thresholds are
// therefore not mirror images.
TEST(LabelText, ClassBoundaries) {
    EXPECT_STREQ(targetClass(box(100, 140)), "PERSON");
    EXPECT_STREQ(targetClass(box(100, 134)), "OBJECT");
    EXPECT_STREQ(targetClass(box(150, 100)), "VEHICLE");
    EXPECT_STREQ(targetClass(box(140, 100)), "OBJECT");
}

TEST(LabelText, ClassAndConfidenceFigures) {
    Target t = box(100, 140);
    t.seed = 0.5f;
    // time chosen so the shimmer term vanishes: sin(2.7 t + 10) = 0
    const double time = (4 * M_PI - 10.0) / 2.7;
    // With the shimmer at zero only the part set by the seed is left: 0.90 at seed 0.5, against
    // 0.82 at seed 0 below. The class label prints two decimals and the confidence label three.
    EXPECT_NEAR(labelConfidence(t, time), 0.90f, 1e-5f);
    EXPECT_EQ(label(t, LabelClass, {}, time), "PERSON 0.90");
    EXPECT_EQ(label(t, LabelConfidence, {}, time), "0.900");
    t.seed = 0.0f;
    // Samples ten seconds in uneven steps to check that the shimmer stays within 0.0121 of the
    // base value.
    for (double s = 0; s < 10; s += 0.37) {
        const float c = labelConfidence(t, s);
        EXPECT_GE(c, 0.82f - 0.0121f);
        EXPECT_LE(c, 0.82f + 0.0121f);
    }
}

// Only the last two digits are kept, padded with a zero, so ids 100 apart share a label.
TEST(LabelText, IdTakesTwoDigits) {
    EXPECT_EQ(label(box(10, 10, 123), LabelId), "ID 23");
    EXPECT_EQ(label(box(10, 10, 7), LabelId), "ID 07");
}

TEST(LabelText, CoordinatesTruncateTowardZero) {
    Target t = box(10, 10);
    t.cx = 12.9f;
    t.cy = 1079.99f;
    EXPECT_EQ(label(t, LabelCoordinates), "X0012 Y1079");
    // The limit of 2000000000 still fits a 32-bit int. Four digits is a minimum width, so the long
    // number prints whole, and NaN prints as zero.
    t.cx = 1e30f;  // wild values print clamped instead of overflowing the conversion
    t.cy = NAN;
    EXPECT_EQ(label(t, LabelCoordinates), "X2000000000 Y0000");
}

TEST(LabelText, HexShowsLowBitsOfTheMixedId) {
    for (std::int32_t id : {1, 2, 77, 4000}) {
        // Multiplying by 2^24 turns the hash fraction back into a whole number, which a float can
        // hold exactly at that size. The label shows the low 16 of those 24 bits.
        const auto low24 = static_cast<std::uint32_t>(hash01(static_cast<std::uint32_t>(id) * 977u) * 16777216.0f);
        char expect[16];
        std::snprintf(expect, sizeof expect, "0x%04X", low24 & 0xFFFFu);
        EXPECT_EQ(label(box(10, 10, id), LabelHex), expect);
        EXPECT_EQ(label(box(10, 10, id), 99), expect);  // unknown modes read as Hex
    }
    // Independent check of one value: the mixed value of 977 computed by hand.
    std::uint32_t h = 977u;
    // The unsigned products wrap at 32 bits, and the mix relies on that. Id 1 times 977 is 977, so
    // this must match the label for id 1.
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    char expect[16];
    std::snprintf(expect, sizeof expect, "0x%04X", h & 0xFFFFu);
    EXPECT_EQ(label(box(10, 10, 1), LabelHex), expect);
}

TEST(LabelText, CustomWordsAreDealtInTurn) {
    std::vector<std::u32string> words;
    parseLabelWords(" alpha , ,beta,", words);
    // The text splits into four pieces, and the blank ones are dropped instead of becoming empty
    // labels.
    ASSERT_EQ(words.size(), 2u);
    // The word index is id - 1 modulo the number of words, so id 1 takes word 0 and id 3 comes
    // back to it.
    EXPECT_EQ(label(box(10, 10, 1), LabelCustom, words), "alpha");
    EXPECT_EQ(label(box(10, 10, 2), LabelCustom, words), "beta");
    EXPECT_EQ(label(box(10, 10, 3), LabelCustom, words), "alpha");
    EXPECT_EQ(label(box(10, 10, 0), LabelCustom, words), "beta");  // id 0 wraps, never indexes out
    EXPECT_EQ(label(box(10, 10, 5), LabelCustom, {}), "ID 05");    // no words: the ID label
}

// Custom words come from the host and are copied as they are, never used as a printf format, so
// "%s%n" has to come out unchanged.
TEST(LabelText, IdTokenAndHostTextAsData) {
    std::vector<std::u32string> words;
    parseLabelWords("UNIT %id %id,%s%n%x,%", words);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(label(box(10, 10, 7), LabelCustom, words), "UNIT 07 %id");  // only the first token
    // With three words, ids 7 and 106 both land on word 0, as 6 and 105 are multiples of 3. Id 106
    // also shows the token cut to two digits.
    EXPECT_EQ(label(box(10, 10, 106), LabelCustom, words), "UNIT 06 %id");
    EXPECT_EQ(label(box(10, 10, 2), LabelCustom, words), "%s%n%x");
    EXPECT_EQ(label(box(10, 10, 3), LabelCustom, words), "%");
}

TEST(LabelText, WordsAreTrimmedAndComposed) {
    // The vector starts with an old word, so the size check also proves that parsing replaces the
    // list and does not add to it.
    std::vector<std::u32string> words{U"old"};
    parseLabelWords("\t CAF\x45\xCC\x81 ,\xC3\xA9t\xC3\xA9\x01", words);  // "CAFE" + U+0301, then "été" + control
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], std::u32string(U"CAF\u00C9"));
    EXPECT_EQ(words[1], std::u32string(U"\u00E9t\u00E9"));
    // Empty text has to clear the words left from the call above, not return early and keep them.
    parseLabelWords("", words);
    EXPECT_TRUE(words.empty());
    parseLabelWords(" , ,,", words);
    EXPECT_TRUE(words.empty());
}
