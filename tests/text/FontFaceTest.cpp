/*
 * Checks the embedded fonts through FontFace: loading, character coverage, glyph shapes, kerning
 * and the answers for unusable data. Most tests load the faces afresh, turn characters into glyph
 * indices and pass those to the other queries. Glyph 0 stands for a missing character throughout.
 * LogCapture shows that good fonts load silently and that each failed load is reported once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "text/EmbeddedFaces.h"
#include "text/FontFace.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(EmbeddedFaces, BothLoadInRegistrationOrderWithTheirMetrics) {
    LogCapture log;
    const std::vector<FontFace> faces = loadEmbeddedFaces();
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].name(), "Chakra Petch Medium");
    EXPECT_EQ(faces[1].name(), "Chakra Petch Bold");
    for (const FontFace& face : faces) {
        EXPECT_TRUE(face.loaded()) << face.name();
        // Scale turns font units into em, here 1000 units to the em, so the ascent of 0.992 em is
        // 992 units.
        EXPECT_FLOAT_EQ(face.scale(), 0.001f);
        EXPECT_NEAR(face.ascent(), 0.992f, 1e-6f);
        EXPECT_NEAR(face.descent(), 0.308f, 1e-6f);
        EXPECT_FLOAT_EQ(face.lineGap(), 0.0f);
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST(EmbeddedFaces, CoverTheCharacterSetAndNotReplacementCharacter) {
    const std::vector<FontFace> faces = loadEmbeddedFaces();
    const std::uint32_t present[] = {0x20, 0x41, 0x7E, 0xE9, 0x17E, 0x1EAC, 0x20AC, 0x2192, 0x25A0, 0x0301};
    for (const FontFace& face : faces) {
        for (std::uint32_t c : present) EXPECT_NE(face.glyphIndex(c), 0) << face.name() << " " << c;
        EXPECT_EQ(face.glyphIndex(0xFFFD), 0);
        // 0x110000 is one past the last Unicode code point.
        EXPECT_EQ(face.glyphIndex(0x110000), 0);
    }
}

TEST(FontFace, GlyphQueries) {
    const std::vector<FontFace> faces = loadEmbeddedFaces();
    const FontFace& face = faces[0];
    const int space = face.glyphIndex(' ');
    const int h = face.glyphIndex('H');
    EXPECT_TRUE(face.glyphIsEmpty(space));
    EXPECT_FALSE(face.glyphIsEmpty(h));
    EXPECT_GT(face.advanceUnits(h), 0);
    int x0, y0, x1, y1;
    // An ASSERT, because the corners are uninitialised and mean nothing if there is no box.
    ASSERT_TRUE(face.glyphBox(h, x0, y0, x1, y1));
    EXPECT_EQ(y0, 0);  // sits on the baseline
    // Font units with y upwards: the letter is taller than half an em.
    EXPECT_GT(y1, 500);
    const std::vector<OutlineSegment> outline = face.outline(h);
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(outline.front().kind, OutlineSegment::Move);
    // 'H' is one closed contour of straight lines: twelve corners.
    int moves = 0, lines = 0;
    for (const auto& s : outline) (s.kind == OutlineSegment::Move ? moves : lines) += 1;
    EXPECT_EQ(moves, 1);
    // A lower bound, so an outline that also spells out its closing line passes.
    EXPECT_GE(lines, 12);
    // Out-of-range glyph indices answer "nothing" instead of reading past the tables.
    EXPECT_EQ(face.advanceUnits(-1), 0);
    EXPECT_EQ(face.advanceUnits(1 << 20), 0);
    EXPECT_TRUE(face.glyphIsEmpty(1 << 20));
    EXPECT_TRUE(face.outline(1 << 20).empty());
}

TEST(FontFace, PairKerningComesFromGpos) {
    const std::vector<FontFace> faces = loadEmbeddedFaces();
    for (const FontFace& face : faces) {
        const int a = face.glyphIndex('A');
        const int v = face.glyphIndex('V');
        const int t = face.glyphIndex('T');
        const int o = face.glyphIndex('o');
        // Only the sum has to be negative, so one of the two pairs may have no kerning in a face.
        EXPECT_LT(face.kerningUnits(a, v) + face.kerningUnits(t, o), 0) << face.name();
        EXPECT_EQ(face.kerningUnits(0, v), 0);
    }
}

TEST(FontFace, DataThatIsNoFontLogsAndStaysUnloaded) {
    // Captured before the embedded faces load below, so a message from that load would break the
    // total of three at the end.
    LogCapture log;
    const std::vector<unsigned char> junk(256, 0x5A);
    const unsigned char* embedded = nullptr;
    struct Case {
        const unsigned char* data;
        std::size_t size;
    };
    // Also a real font cut short: its table directory points past the end.
    const std::vector<FontFace> real = loadEmbeddedFaces();
    // Borrows the bytes of a loaded face, so that the third case starts with a valid font header
    // and fails only because 400 bytes are too few.
    embedded = real[0].font().data;
    const Case cases[] = {{nullptr, 0}, {junk.data(), junk.size()}, {embedded, 400}};
    for (const Case& c : cases) {
        FontFace face;
        EXPECT_FALSE(face.load("Broken Face", c.data, c.size));
        EXPECT_FALSE(face.loaded());
        // The name is kept after a failed load, so the log and the caller can still say which face
        // it was.
        EXPECT_EQ(face.name(), "Broken Face");
        EXPECT_EQ(face.glyphIndex('A'), 0);
        EXPECT_EQ(face.kerningUnits(1, 2), 0);
    }
    EXPECT_EQ(log.count(LogCapture::line(msg::kFontFailed, "Broken Face")), 3);
    EXPECT_EQ(log.lines().size(), 3u);
}

}  // namespace
