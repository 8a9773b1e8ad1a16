// How one text draw looks: fill (optionally a vertical gradient), outline, glow, drop shadow
// and stepped extrusion, all composited inside the text shader so a letter fades as one piece.
// Colours are straight-alpha RGBA 0..1; widths in em; offsets in screen pixels.
#pragma once

struct TextRgba {
    float r = 0, g = 0, b = 0, a = 0;
};

struct TextStyle {
    TextRgba fill{1, 1, 1, 1};   // colour at gradient position 0
    TextRgba fill2{1, 1, 1, 1};  // colour at gradient position 1
    TextRgba outlineColor;
    float outlineWidth = 0.0f;  // em beyond the edge, 0..0.14375
    TextRgba glowColor;
    float glowWidth = 0.0f;  // em, 0..0.14375
    TextRgba shadowColor;
    float shadowOffset[2] = {0, 0};  // pixels, x right, y down
    float shadowSoft = 0.0f;         // 0..1
    TextRgba extrudeColor;
    float extrudeOffset[2] = {0, 0};  // pixels
    int extrudeSteps = 0;
    float soft = 0.0f;           // edge softness of fill and outline, 0..1
    float weight = 0.0f;         // em, -0.04 (thinner) .. 0.06 (bolder)
    float gradient[2] = {0, 0};  // y where the fill is fill, then fill2
    int gradientMode = 0;        // a TextGradientMode
};

// Where the fill gradient's two y values are measured; the text shader branches on the code.
enum TextGradientMode : int {
    kGradientScreen = 0,    // screen y
    kGradientBaseline = 1,  // relative to each glyph's baseline
};

// The text shader's four layers beneath the fill, as bits. The shader gets them as LAYER_*
// defines; a program built for one set of bits leaves the other layers out.
enum TextLayer : int {
    kLayerShadow = 1,
    kLayerExtrude = 2,
    kLayerGlow = 4,
    kLayerOutline = 8,
    kLayerSets = 16,  // every combination
};

// The shader's uniform values for one draw, after clamping, with the shadow and extrusion
// decisions made. Plain data so the rules can be checked without GL.
struct TextShaderValues {
    float emPx = 0;
    float opacity = 0;
    TextRgba fill, fill2, outline, glow, shadowColor, extrudeColor;
    float outlineWidth = 0, glowWidth = 0;
    float shadowOffset[2] = {0, 0};
    float shadowSoft = 0;
    float extrudeOffset[2] = {0, 0};
    int extrudeSteps = 0;  // 0 = no extrusion, else 2..24 samples
    float soft = 0, weight = 0;
    float gradient[2] = {0, 0};
    int gradientMode = 0;
    // Pixels added to the left, top, right and bottom of each quad: enough to take in the shadow
    // and the extrusion, which are the only layers drawn outside a glyph's cell.
    float margin[4] = {1, 1, 1, 1};
    bool shadowActive = false;
    // The LAYER_* bits of the layers this draw shows (the shader's other layers draw nothing).
    int layers = 0;
};

TextShaderValues resolveTextStyle(const TextStyle& style, float emPx, float opacity);
