/*
 * Lays pictures out on a grid and sets text over it with stb_truetype. tileContactSheet() sizes
 * the sheet from the first tile, paints the background, settles one caption size, then copies the
 * tiles and adds the text through drawCentred(). That measures with CaptionFont::width() and
 * paints with CaptionFont::draw(), so the two must advance the pen by the same rule or centring
 * drifts from what is drawn. A face that is missing measures 0 and draws nothing.
 */
#include "tools/render/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "text/EmbeddedFaces.h"
#include "text/Utf8.h"

namespace render {

namespace {

const std::uint8_t kBackground[3] = {18, 20, 24};
const std::uint8_t kCaption[3] = {225, 240, 245};
const std::uint8_t kTitle[3] = {80, 230, 255};

// Clips the rectangle to the image first, so it may hang over an edge: x0 = -5 with w = 20 paints
// columns 0 to 14.
void fill(RgbaImage& image, int x0, int y0, int w, int h, const std::uint8_t rgb[3]) {
    for (int y = std::max(0, y0); y < std::min(image.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x0 + w); ++x) {
            std::uint8_t* p = image.at(x, y);
            p[0] = rgb[0];
            p[1] = rgb[1];
            p[2] = rgb[2];
            p[3] = 255;
        }
}

// The embedded faces, parsed once; the data lives in the program image.
const std::vector<FontFace>& faces() {
    // Initialised on first use, once even with several threads, and const afterwards, so the
    // pointers faceAt() hands out stay valid while the program runs.
    static const std::vector<FontFace> loaded = loadEmbeddedFaces();
    return loaded;
}

const FontFace* faceAt(int index) {
    const std::vector<FontFace>& all = faces();
    if (index < 0 || index >= static_cast<int>(all.size()) || !all[index].loaded()) return nullptr;
    return &all[index];
}

// Text shrunk until it fits the width, then centred.
void drawCentred(RgbaImage& sheet, const CaptionFont& font, int x, int top, int width, const std::string& text,
                 int pixelHeight, const std::uint8_t rgb[3]) {
    while (pixelHeight > 6 && font.width(text, pixelHeight) > width) --pixelHeight;
    // A text 100 wide in a width of 160 starts at x + 30. One still too wide at 6 pixels starts at
    // x and runs over on the right.
    font.draw(sheet, x + std::max(0, (width - font.width(text, pixelHeight)) / 2), top, text, pixelHeight, rgb);
}

}  // namespace

CaptionFont::CaptionFont(int face) : face_(face) {}

bool CaptionFont::loaded() const { return faceAt(face_) != nullptr; }

int CaptionFont::width(const std::string& text, int pixelHeight) const {
    const FontFace* face = faceAt(face_);
    if (!face) return 0;
    const float scale = stbtt_ScaleForPixelHeight(&face->font(), static_cast<float>(pixelHeight));
    float advance = 0.0f;
    const std::u32string codePoints = decodeUtf8(text);
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        const int glyph = face->glyphIndex(codePoints[i]);
        advance += scale * face->advanceUnits(glyph);
        // The face's own kerning (GPOS pairs, else the kern table), as the effect's text uses.
        if (i + 1 < codePoints.size())
            advance += scale * face->kerningUnits(glyph, face->glyphIndex(codePoints[i + 1]));
    }
    return static_cast<int>(std::ceil(advance));
}

void CaptionFont::draw(RgbaImage& image, int x, int top, const std::string& text, int pixelHeight,
                       const std::uint8_t rgb[3]) const {
    const FontFace* face = faceAt(face_);
    if (!face) return;
    const stbtt_fontinfo& font = face->font();
    const float scale = stbtt_ScaleForPixelHeight(&font, static_cast<float>(pixelHeight));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const int baseline = top + static_cast<int>(std::lround(ascent * scale));
    float pen = static_cast<float>(x);
    const std::u32string codePoints = decodeUtf8(text);
    std::vector<unsigned char> coverage;
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        const int glyph = face->glyphIndex(codePoints[i]);
        // The fraction of the pen goes to the rasteriser and the whole part to the pixel column,
        // so spacing is not rounded glyph by glyph: pen 12.75 means shift 0.75 from column 12. The
        // box and bitmap calls need the same shift, or the glyph would not match its w by h
        // buffer.
        const float shift = pen - std::floor(pen);
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBoxSubpixel(&font, glyph, scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            coverage.assign(static_cast<std::size_t>(w) * h, 0);
            stbtt_MakeGlyphBitmapSubpixel(&font, coverage.data(), w, h, w, scale, scale, shift, 0.0f, glyph);
            const int left = static_cast<int>(std::floor(pen)) + x0, upper = baseline + y0;
            for (int row = 0; row < h; ++row) {
                const int py = upper + row;
                if (py < 0 || py >= image.height) continue;
                for (int col = 0; col < w; ++col) {
                    const int px = left + col;
                    const int a = coverage[static_cast<std::size_t>(row) * w + col];
                    if (px < 0 || px >= image.width || a == 0) continue;
                    std::uint8_t* p = image.at(px, py);
                    // Adding 127 rounds to nearest, and coverage 255 gives exactly the text
                    // colour. Colour 225 over 18 at coverage 128 gives (28800 + 2286 + 127) / 255
                    // = 122.
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint8_t>((rgb[c] * a + p[c] * (255 - a) + 127) / 255);
                    p[3] = 255;
                }
            }
        }
        pen += scale * face->advanceUnits(glyph);
        if (i + 1 < codePoints.size()) pen += scale * face->kerningUnits(glyph, face->glyphIndex(codePoints[i + 1]));
    }
}

// Half as much again as the text, in whole pixels: 26 gives 39, and anything under 8 gives 12.
int captionStripHeight(const SheetLayout& layout) { return std::max(8, layout.captionHeight) * 3 / 2; }

RgbaImage tileContactSheet(const std::vector<RgbaImage>& tiles, const std::vector<std::string>& captions,
                           const std::string& title, const std::string& footer, const SheetLayout& layout) {
    RgbaImage sheet;
    if (tiles.empty() || tiles[0].width <= 0 || tiles[0].height <= 0) return sheet;
    const int tw = tiles[0].width, th = tiles[0].height;
    // The title takes a cell of its own and counts here: 7 tiles and a title in 4 columns make 8
    // cells in 2 rows. The lower bound of 1 keeps the divisions below valid when layout.columns is
    // 0.
    const int columns = std::max(1, std::min(layout.columns, static_cast<int>(tiles.size()) + (title.empty() ? 0 : 1)));
    const int cells = static_cast<int>(tiles.size()) + (title.empty() ? 0 : 1);
    const int rows = (cells + columns - 1) / columns;
    const int strip = captionStripHeight(layout);
    const int gap = std::max(0, layout.gap);
    const int cellH = th + strip;
    const int gridBottom = gap + rows * (cellH + gap);
    sheet.resize(gap + columns * (tw + gap), gridBottom + (footer.empty() ? 0 : strip));
    fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);

    const CaptionFont medium(0), bold(1);
    // One size for every caption: the largest at which the longest one fits its tile.
    int size = std::max(8, layout.captionHeight);
    // The size only goes down and carries over from caption to caption, so the widest one decides
    // for all. The 4 pixels keep text off the tile's edges; 6 is the smallest size tried.
    for (const std::string& caption : captions)
        while (size > 6 && medium.width(caption, size) > tw - 4) --size;
    for (int i = 0; i < cells; ++i) {
        const int x = gap + (i % columns) * (tw + gap);
        const int y = gap + (i / columns) * (cellH + gap);
        if (i < static_cast<int>(tiles.size())) {
            const RgbaImage& t = tiles[static_cast<std::size_t>(i)];
            // Skips the caption too and leaves a bare background cell; the row copy below relies
            // on the tile being tw by th.
            if (t.width != tw || t.height != th) continue;
            for (int row = 0; row < th; ++row) {
                std::memcpy(sheet.at(x, y + row), t.at(0, row), static_cast<std::size_t>(tw) * 4);
                // The sheet is opaque: a transparent render shows as black, as over a dark monitor.
                for (int col = 0; col < tw; ++col) sheet.at(x + col, y + row)[3] = 255;
            }
            if (static_cast<std::size_t>(i) < captions.size())
                drawCentred(sheet, medium, x, y + th + (strip - size) / 2, tw, captions[static_cast<std::size_t>(i)],
                            size, kCaption);
        } else {
            drawCentred(sheet, bold, x, y + (cellH - 2 * size) / 2, tw, title, 2 * size, kTitle);
        }
    }
    // The grid already ends in a gap, so the free band is strip + gap high; moving up by gap / 2
    // centres the line in it.
    if (!footer.empty())
        drawCentred(sheet, medium, gap, gridBottom + (strip - size) / 2 - gap / 2, sheet.width - 2 * gap, footer, size,
                    kCaption);
    return sheet;
}

}  // namespace render
