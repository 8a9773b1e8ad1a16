// The seven built-in looks: how the picture is redrawn under the HUD and which colours and HUD
// elements the HUD uses by default. The row index is the "Look" option value; the row's name is
// that option's label.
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
    int boxStyle;     // 0 Thin, 1 Corners, 2 Brackets, 3 Dashed, 4 Double, 5 Filled
    int linkShape;    // 0 Hanging, 1 Arc, 2 Straight, 3 Elbow
    float linkAlpha;  // multiplied with "Link Opacity"
    bool glow;        // halos under HUD elements and glow on HUD text
};

// The rows in "Look" order; the composite shader branches on the same codes (lookGlsl()).
enum LookCode : int {
    kLookTrackingFog = 0,
    kLookNightVision = 1,
    kLookThermal = 2,
    kLookPointCloud = 3,
    kLookInkTrails = 4,
    kLookCyberHud = 5,
    kLookOriginal = 6,
    kLookCount = 7,
};

extern const LookPreset kLookPresets[kLookCount];

static_assert(paramRow(ParamId::Look).options.count == kLookCount, "one \"Look\" label per row");

inline const char* lookName(int row) { return paramRow(ParamId::Look).options.labels[row]; }
