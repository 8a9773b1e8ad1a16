// Everything the HUD elements need to know about this frame's parameters, resolved once at the
// start of a build: effective colours, which elements are on, styles, sizes and modes.
#pragma once
#include <cstdint>

#include "hud/HudFrameInput.h"
#include "hud/HudParams.h"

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

enum BoxStyle : std::int32_t { BoxThin, BoxCorners, BoxBrackets, BoxDashed, BoxDouble, BoxFilled };
enum LinkShape : std::int32_t { ShapeHanging, ShapeArc, ShapeStraight, ShapeElbow };
enum LinkMode : std::int32_t { LinkNearest, LinkWeb, LinkChain, LinkHub, LinkRandom };
enum LabelMode : std::int32_t { LabelClass, LabelId, LabelCustom, LabelConfidence, LabelCoordinates, LabelHex };

struct HudSettings {
    HudColors colors;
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
    float opacity = 1.0f;
    float lineWidthPx = 1.5f;

    // Boxes.
    std::int32_t boxStyle = BoxThin;  // codes outside 0..5 draw as Thin
    float boxPadding = 0.04f;
    float glitch = 0.0f;
    bool lockOn = true;

    // Labels.
    std::int32_t labelMode = LabelClass;
    float labelSize = 1.0f;  // the "Label Size" factor; also sizes the status text

    // Links.
    std::int32_t linkMode = LinkNearest;
    std::int32_t linkShape = ShapeHanging;
    std::int32_t linksPerTarget = 2;  // 1..6
    float maxDistance = 0.6f;         // fraction of the frame diagonal
    float linkOpacity = 1.0f;
    bool dataPulses = true;

    // Points.
    float pointSize = 2.5f;
    float pointLinkDistance = 0.08f;  // fraction of the longer frame side
};

HudSettings resolveHudSettings(const HudFrameInput& input, const HudParamSource& params);
