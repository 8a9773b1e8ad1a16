// The HUD's GL side: draws a recorded frame into the bound framebuffer, step by step.
#pragma once
#include "hud/HudFrameRecord.h"

class Draw2DRenderer;
class TextAtlas;
class TextRenderer;

// The GL objects a submit draws with; a missing atlas or text renderer skips the text steps.
struct HudGpu {
    Draw2DRenderer* shapes = nullptr;
    TextRenderer* text = nullptr;
    const TextAtlas* atlas = nullptr;
};

// Draws every step of `record` in order with premultiplied "over" blending and the record's
// opacity. The GL context must be current and the atlas updated this frame.
void submitHud(const HudFrameRecord& record, const HudGpu& gpu);
