// The look table: per built-in look, the colours and HUD elements the HUD uses by default. The
// row index is the "Look" option code (LookCode in core/ParamOptions.h); the row's name is that
// option's label. How each look redraws the picture is the composite pass's business (looks/); this
// table holds only the defaults the frame's resolver reads, so it sits beside the schema.
#pragma once
#include "core/ParamSchema.h"

struct LookRgb {
    float r, g, b;
};

struct LookPreset {
    LookRgb hudColor;        // boxes, HUD text, scan line, grid, frame corner marks
    LookRgb linkColor;       // target links
    LookRgb pointColor;      // feature points and point links; also the composite's main colour
    LookRgb labelBackColor;  // label plate fill
    LookRgb labelTextColor;  // text on label plates
    LookRgb accentColor;     // beat tint, trails, crosshair, data pulses
    // Whether each HUD element shows while its toggle is "Auto".
    bool autoBoxes;
    bool autoLabels;
    bool autoLinks;
    bool autoPoints;
    bool autoPointLinks;
    bool autoScanLine;
    bool autoGrid;
    bool autoCrosshair;
    bool autoHudText;
    bool autoTrails;
    BoxStyle boxStyle;    // what "Box Style" = "Look" draws
    LinkShape linkShape;  // what "Link Shape" = "Look" draws
    float linkAlpha;      // multiplied with "Link Opacity"
    bool glow;            // halos under HUD elements and glow on HUD text
};

extern const LookPreset kLookPresets[kLookCount];

inline const char* lookName(int row) { return paramRow(ParamId::Look).options.labels[row]; }
