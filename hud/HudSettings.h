// Everything the HUD elements need to know about this frame's parameters: effective colours,
// which elements are on, styles, sizes, modes and the label words. The frame's parameter
// resolver fills it; the HUD reads nothing else. Defaults are the declared parameters' defaults.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/LookTable.h"
#include "core/ParamRead.h"
#include "hud/HudFrameInput.h"

// The six colours the elements use; under "Custom" they come from the Main and Accent colours.
struct HudColors {
    LookRgb hud;
    LookRgb link;
    LookRgb point;
    LookRgb labelBack;
    LookRgb labelText;
    LookRgb accent;
};

HudColors effectiveColors(const LookPreset& look, bool custom, LookRgb main, LookRgb accent);

struct HudSettings {
    HudColors colors{};
    bool glow = false;
    float linkAlpha = 0.0f;

    // Elements.
    bool boxes = false;
    bool labels = false;
    bool links = false;
    bool points = false;
    bool pointLinks = false;
    bool scanLine = false;
    bool grid = false;
    bool crosshair = false;
    bool hudText = false;
    bool trails = false;

    float scale = 1.0f;
    float flash = 0.0f;
    float opacity = paramRow(ParamId::OverlayOpacity).def[0];
    float lineWidthPx = paramRow(ParamId::LineWidth).def[0];  // "Line Width" times scale

    // Boxes.
    std::int32_t boxStyle = BoxThin;  // codes outside 0..5 draw as Thin
    float boxPadding = paramRow(ParamId::BoxPadding).def[0];
    float glitch = paramRow(ParamId::Glitch).def[0];
    bool lockOn = readSwitch(paramRow(ParamId::LockOnAnimation).def[0]);

    // Labels.
    std::int32_t labelMode = LabelClass;
    float labelSize = paramRow(ParamId::LabelSize).def[0];  // the "Label Size" factor; also sizes the status text
    // The "Label Text" words for "Custom" labels; null reads as no words. The resolver owns them.
    const std::vector<std::u32string>* labelWords = nullptr;

    // Links.
    std::int32_t linkMode = LinkNearest;
    std::int32_t linkShape = ShapeHanging;
    std::int32_t linksPerTarget = static_cast<std::int32_t>(paramRow(ParamId::LinksPerTarget).def[0]);
    float maxDistance = paramRow(ParamId::MaxDistance).def[0];  // fraction of the frame diagonal
    float linkOpacity = paramRow(ParamId::LinkOpacity).def[0];
    bool dataPulses = readSwitch(paramRow(ParamId::DataPulses).def[0]);

    // Points.
    float pointSize = paramRow(ParamId::PointSize).def[0];
    float pointLinkDistance = paramRow(ParamId::PointLinkDistance).def[0];  // fraction of the longer frame side
};
