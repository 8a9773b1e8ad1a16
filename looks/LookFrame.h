// What the two look passes read in one frame: the ink feedback and the composite take the same
// record. The frame's resolved parameters fill the first group; the frame pipeline adds the host's
// frame, the analysis and the ink result. Textures may be 0 (no input, no analysis yet).
#pragma once
#include "core/LookTable.h"
#include "gl/GL.h"

struct LookFrame {
    // From the parameters. Defaults are those of the declared parameters under the first look.
    int look = static_cast<int>(paramRow(ParamId::Look).def[0]);              // the look row, a LookCode
    int background = static_cast<int>(paramRow(ParamId::Background).def[0]);  // rounded "Background"
    float amount = paramRow(ParamId::LookAmount).def[0];
    float threshold = paramRow(ParamId::Threshold).def[0];
    float hue = paramRow(ParamId::ColorHue).def[0];
    float cloudDensity = paramRow(ParamId::CloudDensity).def[0];
    float inkLength = paramRow(ParamId::InkLength).def[0];
    float scale = 1.0f;  // max(output height / 1080, 0.5)
    float flash = 0.0f;  // beat flash, 0 when "Flash On Beat" is off or the beat stands still
    // "Main Color" under "Custom", else the look's point colour.
    float main[3] = {kLookPresets[look].pointColor.r, kLookPresets[look].pointColor.g, kLookPresets[look].pointColor.b};

    // The host's frame.
    GLuint inputTexture = 0;  // premultiplied RGBA; 0 forces the "Black" background
    float maxU = 1.0f;
    float maxV = 1.0f;
    int width = 0;  // output size in pixels
    int height = 0;
    double elapsedTime = 0.0;
    float dt = 0.0f;

    // The analysis.
    GLuint bgTexture = 0;
    GLuint maskTexture = 0;  // R8, the grid's subject mask (the ink pass)
    GLuint gateTexture = 0;  // the mask softened for the composite, bordered (vision/MaskGate.h)
    int gridWidth = 0;
    int gridHeight = 0;
    int detectMode = kDetectMotion;  // detect mode in force, "Auto" resolved
    float lumThreshold = 0.5f;

    // The ink pass's result, for the composite.
    bool inkRan = false;    // "Ink Trails" with an input: the ink pass ran (or tried to) this frame
    GLuint inkTexture = 0;  // latest ink image when inkRan
};
