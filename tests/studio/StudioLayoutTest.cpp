// The studio's layout at window sizes from wide to small, and names cut to their column.
#include <gtest/gtest.h>

#include "tools/studio/StudioLayout.h"

namespace {

using studio::Box;

// Checks the panel boxes computed for a range of window sizes, and how a label is shortened to a
// pixel width. Boxes that merely share an edge do not count as overlapping, because panels are
// meant to touch, and a box without width overlaps nothing.
bool overlap(const Box& a, const Box& b) {
    return a.width > 0 && b.width > 0 && a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

TEST(StudioLayout, ThePictureKeepsHalfTheWindowAndNothingOverlaps) {
    struct Case {
        float width, height;
        bool tabbed;
    };
    const Case cases[] = {{1920, 1080, false}, {1480, 860, false}, {1200, 760, false},
                          {900, 600, true},    {640, 400, true},   {320, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const studio::StudioLayout l = studio::layoutFor(c.width, c.height);
        EXPECT_EQ(l.tabbed, c.tabbed);
        EXPECT_GE(l.view.width, c.width / 2);
        EXPECT_GE(l.view.height, c.height / 2);
        const Box boxes[] = {l.side, l.parameters, l.view, l.log};
        for (const Box& b : boxes) {
            EXPECT_GE(b.x, 0.0f);
            EXPECT_GE(b.y, 0.0f);
            EXPECT_LE(b.right(), c.width);
            EXPECT_LE(b.bottom(), c.height);
        }
        for (std::size_t i = 0; i < std::size(boxes); ++i)
            for (std::size_t j = i + 1; j < std::size(boxes); ++j) EXPECT_FALSE(overlap(boxes[i], boxes[j])) << i << j;
        // The panels fill the width beside the picture.
        EXPECT_FLOAT_EQ(l.side.width + l.view.width + l.parameters.width, c.width);
        // This binds hardest at a width of 320: the picture needs at least 160, so the side panel
        // has to fit between 150 and 160.
        EXPECT_GT(l.side.width, 150.0f);
    }
}

TEST(StudioLayout, LongNamesAreCutToTheirColumn) {
    const auto measure = [](const std::string& t) {
        float w = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and count as nothing, so ö, two bytes
        // long, is one character of 7 pixels.
        for (unsigned char ch : t) w += (ch & 0xC0) == 0x80 ? 0.0f : 7.0f;  // 7 pixels a character
        return w;
    };
    struct Case {
        const char* text;
        float width;
        const char* shown;
    };
    // At 7 pixels a character, 105 holds 15: "Overlay Opacity" just fits, and "Tracking Box" plus
    // three dots fills it. A width of 14 cannot hold even the dots, which need 21, so nothing is
    // shown.
    const Case cases[] = {
        {"Glitch", 70, "Glitch"},
        {"Overlay Opacity", 105, "Overlay Opacity"},
        {"Tracking Box Corner Radius", 105, "Tracking Box..."},
        {"Label Text Size", 63, "Label..."},  // no space left before the dots
        {"Größe der Überschrift", 56, "Größe..."},
        {"Glitch", 14, ""},
    };
    for (const Case& c : cases) {
        const std::string shown = studio::fitLabel(c.text, c.width, measure);
        EXPECT_EQ(shown, c.shown) << c.text;
        EXPECT_LE(measure(shown), c.width) << c.text;
    }
}

}  // namespace
