// One HUD frame as data, in drawing order: the shape batches of the 2D list, the label text and
// the status text. Recording fills it on the CPU; submitHud (HudSubmit.h) walks the steps in
// order and is the only part of the HUD that touches GL. Later steps are drawn over earlier ones,
// so the order is part of the picture.
#pragma once
#include <cstdint>
#include <vector>

#include "draw/Draw2D.h"
#include "text/TextLayout.h"
#include "text/TextStyle.h"

enum class HudLayer : std::uint8_t {
    Shapes,      // one batch of the frame's 2D list
    LabelText,   // the label words on their plates
    StatusText,  // the four status lines
};

struct HudStep {
    HudLayer layer = HudLayer::Shapes;
    Draw2DBatch batch;  // Shapes only
};

// Glyph quads of one text draw and how they look; the quads belong to the HUD that recorded them.
struct HudTextRun {
    const std::vector<GlyphQuad>* quads = nullptr;
    float emPx = 0.0f;
    TextStyle style;
};

struct HudFrameRecord {
    // Main shapes, label text, status text, frame marks.
    static constexpr int kMaxSteps = 4;

    int width = 1;
    int height = 1;
    float opacity = 0.0f;  // applied to every step
    const Draw2D* shapes = nullptr;
    HudTextRun labels;
    HudTextRun status;
    HudStep steps[kMaxSteps];
    int stepCount = 0;  // 0: nothing to draw this frame

    void add(HudLayer layer, Draw2DBatch batch = {}) {
        if (stepCount < kMaxSteps) steps[stepCount++] = HudStep{layer, batch};
    }
};
