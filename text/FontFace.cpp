/*
 * Puts bounds and state checks in front of stb_truetype. load checks the table directory,
 * initialises the font, derives the em scale and metrics, and sets loaded_ last; the glyph queries
 * test that flag and their argument's range before calling the library. Kerning comes from the
 * parsed GPOS pairs when the font has that table, otherwise from stb_truetype.
 */
#include "text/FontFace.h"

#include <cmath>

#include "core/Log.h"
#include "core/Messages.h"

namespace {

std::uint32_t readU32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// stb_truetype trusts the table directory; make sure every table it may follow lies inside the
// data before handing it over, so a truncated file is an unloaded face rather than a wild read.
bool tablesInside(const unsigned char* data, std::size_t size, int offset) {
    const std::size_t start = std::size_t(offset);
    // The directory is a 12-byte header plus 16 bytes per table, so 10 tables need 172 bytes from
    // start.
    if (start + 12 > size) return false;
    const std::size_t tables = (std::size_t(data[start + 4]) << 8) | data[start + 5];
    if (start + 12 + tables * 16 > size) return false;
    for (std::size_t i = 0; i < tables; ++i) {
        const unsigned char* record = data + start + 12 + i * 16;
        // Table offsets count from the beginning of data, not from start. The 64-bit sum cannot
        // wrap: 0xFFFFFFF0 + 0x20 in 32 bits would give 0x10 and pass the check.
        const std::uint64_t tableOffset = readU32(record + 8);
        const std::uint64_t tableLength = readU32(record + 12);
        if (tableOffset + tableLength > size) return false;
    }
    return true;
}

}  // namespace

bool FontFace::load(const std::string& name, const unsigned char* data, std::size_t size) {
    name_ = name;
    data_ = data;
    size_ = size;
    loaded_ = false;
    font_ = stbtt_fontinfo{};
    bool ok = data != nullptr && size >= 12;
    int offset = ok ? stbtt_GetFontOffsetForIndex(data, 0) : -1;
    // The order matters: stbtt_InitFont follows the directory, so it runs only once tablesInside
    // has accepted it.
    ok = ok && offset >= 0 && tablesInside(data, size, offset) && stbtt_InitFont(&font_, data, offset) != 0;
    if (ok) {
        scale_ = stbtt_ScaleForMappingEmToPixels(&font_, 1.0f);
        // A font with 0 units per em would give an infinite scale, which is rejected here before
        // any metric is multiplied by it.
        ok = std::isfinite(scale_) && scale_ > 0.0f;
    }
    if (!ok) {
        font_ = stbtt_fontinfo{};
        scale_ = ascent_ = descent_ = lineGap_ = 0.0f;
        core::logMessage(msg::kFontFailed, name_.c_str());
        return false;
    }
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font_, &ascent, &descent, &lineGap);
    ascent_ = float(ascent) * scale_;
    // Fonts store descent as a negative number below the baseline; -200 units at scale 0.001
    // becomes 0.2.
    descent_ = -float(descent) * scale_;
    lineGap_ = float(lineGap) * scale_;
    if (font_.gpos > 0) gposKerning_.load(data, size, std::size_t(font_.gpos));
    loaded_ = true;
    return true;
}

int FontFace::glyphIndex(std::uint32_t codePoint) const {
    // The upper limit also keeps the cast to int from turning a huge value negative.
    if (!loaded_ || codePoint > 0x10FFFF) return 0;
    return stbtt_FindGlyphIndex(&font_, int(codePoint));
}

int FontFace::advanceUnits(int glyph) const {
    if (!loaded_ || glyph < 0 || glyph >= font_.numGlyphs) return 0;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font_, glyph, &advance, &bearing);
    return advance;
}

bool FontFace::glyphBox(int glyph, int& x0, int& y0, int& x1, int& y1) const {
    // Cleared first, so a false return leaves a zero box rather than the caller's old values.
    x0 = y0 = x1 = y1 = 0;
    if (!loaded_ || glyph < 0 || glyph >= font_.numGlyphs) return false;
    return stbtt_GetGlyphBox(&font_, glyph, &x0, &y0, &x1, &y1) != 0;
}

bool FontFace::glyphIsEmpty(int glyph) const {
    if (!loaded_ || glyph < 0 || glyph >= font_.numGlyphs) return true;
    return stbtt_IsGlyphEmpty(&font_, glyph) != 0;
}

std::vector<OutlineSegment> FontFace::outline(int glyph) const {
    std::vector<OutlineSegment> segments;
    if (!loaded_ || glyph < 0 || glyph >= font_.numGlyphs) return segments;
    stbtt_vertex* vertices = nullptr;
    const int n = stbtt_GetGlyphShape(&font_, glyph, &vertices);
    // A negative count converted to size_t would ask for an enormous reservation.
    segments.reserve(std::size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        const stbtt_vertex& v = vertices[i];
        OutlineSegment s{OutlineSegment::Line, float(v.x),   float(v.y),  float(v.cx),
                         float(v.cy),          float(v.cx1), float(v.cy1)};
        switch (v.type) {
            case STBTT_vmove:
                s.kind = OutlineSegment::Move;
                break;
            case STBTT_vline:
                s.kind = OutlineSegment::Line;
                break;
            case STBTT_vcurve:
                s.kind = OutlineSegment::Quadratic;
                break;
            case STBTT_vcubic:
                s.kind = OutlineSegment::Cubic;
                break;
            default:
                // This continues the for loop, so a vertex of another type adds no segment.
                continue;
        }
        segments.push_back(s);
    }
    // stb_truetype allocated the array; the segments hold copies of its values, so it can go now.
    stbtt_FreeShape(&font_, vertices);
    return segments;
}

int FontFace::kerningUnits(int leftGlyph, int rightGlyph) const {
    // Glyph 0 is the missing glyph and never kerns; the upper limit keeps the 16-bit casts below
    // from cutting an index down to a different glyph.
    if (!loaded_ || leftGlyph <= 0 || rightGlyph <= 0 || leftGlyph > 0xFFFF || rightGlyph > 0xFFFF) return 0;
    // stb_truetype stops at the first GPOS subtable covering the left glyph, even one of an
    // earlier lookup worth 0, so the GPOS pairs are read here; it still serves the kern table.
    if (font_.gpos > 0) return gposKerning_.pairUnits(std::uint16_t(leftGlyph), std::uint16_t(rightGlyph));
    return stbtt_GetGlyphKernAdvance(&font_, leftGlyph, rightGlyph);
}
