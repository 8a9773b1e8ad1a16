// Pair kerning of the embedded faces against a table read from the same fonts with fontTools
// (scripts/gen_kerning_pairs.py made KerningPairs.inc). Both faces spread their pairs over
// several lookups of the 'kern' feature, whose values add up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "embedded/EmbeddedFile.h"
#include "text/EmbeddedFaces.h"
#include "text/FontFace.h"
#include "tests/support/LogCapture.h"

namespace {

struct Pair {
    int face;  // index into the embedded faces
    char left, right;
    int units;
};

const Pair kPairs[] = {
#include "tests/text/KerningPairs.inc"
};

TEST(Kerning, PairsMatchTheFontsOwnTables) {
    const std::vector<FontFace> faces = loadEmbeddedFaces();
    ASSERT_EQ(faces.size(), 2u);
    int wrong = 0;
    for (const Pair& p : kPairs) {
        const FontFace& face = faces[std::size_t(p.face)];
        const int units =
            face.kerningUnits(face.glyphIndex(std::uint32_t(p.left)), face.glyphIndex(std::uint32_t(p.right)));
        if (units != p.units && ++wrong <= 20)
            ADD_FAILURE() << face.name() << " \"" << p.left << p.right << "\": " << units << ", expected " << p.units;
    }
    EXPECT_EQ(wrong, 0);
}

std::uint32_t readU32(const std::vector<unsigned char>& d, std::size_t at) {
    return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) | (std::uint32_t(d[at + 2]) << 8) |
           d[at + 3];
}

// The GPOS table damaged one byte at a time, across all of it: whatever its offsets and counts
// then say, pair queries stay inside the font data (the address sanitizer run checks that) and
// give an answer.
TEST(Kerning, DamagedGposTablesAreReadSafely) {
    const EmbeddedFile* file = embeddedFonts::find(kEmbeddedFaces[0].file);
    ASSERT_NE(file, nullptr);
    const std::vector<unsigned char> original(file->data, file->data + file->size);
    std::size_t gpos = 0, length = 0;
    const std::size_t tables = (std::size_t(original[4]) << 8) | original[5];
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + i * 16;
        if (readU32(original, record) == 0x47504F53u) {  // 'GPOS'
            gpos = readU32(original, record + 8);
            length = readU32(original, record + 12);
        }
    }
    ASSERT_GT(length, 0u);
    FontFace pristine;
    ASSERT_TRUE(pristine.load("pristine", original.data(), original.size()));
    const int glyphs[] = {pristine.glyphIndex('-'),
                          pristine.glyphIndex('T'),
                          pristine.glyphIndex('A'),
                          pristine.glyphIndex('V'),
                          pristine.glyphIndex('o'),
                          1,
                          0xFFFF};
    ASSERT_NE(pristine.kerningUnits(glyphs[0], glyphs[1]), 0);
    LogCapture log;
    const std::size_t step = length / 700 + 1;
    int queries = 0;
    for (std::size_t at = gpos; at < gpos + length; at += step) {
        for (unsigned char value : {0x00, 0xFF}) {
            std::vector<unsigned char> damaged = original;
            damaged[at] = value;
            FontFace face;
            if (!face.load("damaged", damaged.data(), damaged.size())) continue;
            for (int l : glyphs)
                for (int r : glyphs) {
                    (void)face.kerningUnits(l, r);
                    ++queries;
                }
        }
    }
    EXPECT_GT(queries, 0);
}

}  // namespace
