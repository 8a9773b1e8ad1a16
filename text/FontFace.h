// One TrueType face parsed in memory with stb_truetype, and the few queries the text system
// makes of it. Metrics leave this class in em (font units times scale) unless a name says units.
//
// stb_truetype reads the font without bounds checks, so only our own embedded files are parsed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <stb_truetype.h>

#include "text/GposKerning.h"

// One piece of a glyph outline in font units, y up. Quadratic segments use (cx, cy) as their
// control point, cubic ones (cx, cy) and (cx1, cy1).
struct OutlineSegment {
    enum Kind { Move, Line, Quadratic, Cubic };
    Kind kind;
    float x, y;
    float cx, cy;
    float cx1, cy1;
};

class FontFace {
public:
    // Parses the first font in data (not copied; must outlive the face). On failure logs
    // "ORVEX font '<name>' failed to load" and stays unloaded, so face indices never shift.
    bool load(const std::string& name, const unsigned char* data, std::size_t size);

    const std::string& name() const { return name_; }
    bool loaded() const { return loaded_; }
    float scale() const { return scale_; }      // 1 / unitsPerEm
    float ascent() const { return ascent_; }    // em above the baseline
    float descent() const { return descent_; }  // em below the baseline, positive
    float lineGap() const { return lineGap_; }  // em
    const stbtt_fontinfo& font() const { return font_; }

    // All of these answer 0 / false / empty on a face that is not loaded.
    int glyphIndex(std::uint32_t codePoint) const;  // 0 when the face lacks the character
    int advanceUnits(int glyph) const;
    bool glyphBox(int glyph, int& x0, int& y0, int& x1, int& y1) const;  // font units, y up
    bool glyphIsEmpty(int glyph) const;                                  // no data or no contours: nothing to draw
    std::vector<OutlineSegment> outline(int glyph) const;
    // GPOS 'kern' pairs summed over the feature's lookups when the face has a GPOS table, else
    // the kern table's pairs, else 0.
    int kerningUnits(int leftGlyph, int rightGlyph) const;

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    stbtt_fontinfo font_{};
    std::string name_;
    float scale_ = 0.0f;
    float ascent_ = 0.0f;
    float descent_ = 0.0f;
    float lineGap_ = 0.0f;
    GposKerning gposKerning_;
    bool loaded_ = false;
};
