// The option parameters' labels and the codes the stages branch on, side by side. A label's
// position is its code, so the two lists are one fact written twice; each pair is checked to
// have the same length, and a label added without its code (or the reverse) does not compile.
// Options read by ParamRead::LookFirst put "Look" first: label n >= 1 is code n - 1.
#pragma once
#include <cstdint>

namespace paramschema {

template <int N>
constexpr int labelCount(const char* const (&)[N]) {
    return N;
}

}  // namespace paramschema

// "Look": the rows of the look table (core/LookTable.h); the composite shader branches on the same
// codes.
inline constexpr const char* kLookLabels[] = {"Tracking Fog", "Night Vision", "Thermal", "Point Cloud",
                                              "Ink Trails",   "Cyber HUD",    "Original"};
enum LookCode : int {
    kLookTrackingFog,
    kLookNightVision,
    kLookThermal,
    kLookPointCloud,
    kLookInkTrails,
    kLookCyberHud,
    kLookOriginal,
    kLookCount,
};
static_assert(paramschema::labelCount(kLookLabels) == kLookCount, "one \"Look\" label per look");

// "Background": what the composite draws under the HUD; the shader branches on the same codes.
inline constexpr const char* kBackgroundLabels[] = {"Look",  "Look Keep Alpha", "Original",
                                                    "Black", "White",           "Transparent"};
enum BackgroundCode : int {
    kBackLook,
    kBackLookKeepAlpha,
    kBackOriginal,
    kBackBlack,
    kBackWhite,
    kBackTransparent,
    kBackgroundCount,
};
static_assert(paramschema::labelCount(kBackgroundLabels) == kBackgroundCount, "one \"Background\" label per code");

// "Colors": the look's own colours, or "Main Color" and "Accent Color".
inline constexpr const char* kColorsLabels[] = {"Look", "Custom"};
enum ColorsCode : int { kColorsLook, kColorsCustom, kColorsCount };
static_assert(paramschema::labelCount(kColorsLabels) == kColorsCount, "one \"Colors\" label per code");

// "Detect": the detection rules; the analysis and composite shaders branch on the same codes.
inline constexpr const char* kDetectLabels[] = {"Auto",          "Motion", "Bright", "Dark",
                                                "Alpha (Keyed)", "Color",  "Edges",  "Simulated"};
enum DetectMode : std::int32_t {
    kDetectAuto,
    kDetectMotion,
    kDetectBright,
    kDetectDark,
    kDetectAlpha,
    kDetectColor,
    kDetectEdges,
    kDetectSimulated,
    kDetectCount,
};
static_assert(paramschema::labelCount(kDetectLabels) == kDetectCount, "one \"Detect\" label per rule");

// The HUD element toggles (ParamRead::AutoOnOff).
inline constexpr const char* kAutoOnOffLabels[] = {"Auto", "On", "Off"};
enum AutoOnOff : int { kToggleAuto, kToggleOn, kToggleOff, kToggleCount };
static_assert(paramschema::labelCount(kAutoOnOffLabels) == kToggleCount, "one toggle label per code");

// "Box Style" (ParamRead::LookFirst); codes outside the list draw as Thin.
inline constexpr const char* kBoxStyleLabels[] = {"Look", "Thin", "Corners", "Brackets", "Dashed", "Double", "Filled"};
enum BoxStyle : std::int32_t { BoxThin, BoxCorners, BoxBrackets, BoxDashed, BoxDouble, BoxFilled, kBoxStyleCount };
static_assert(paramschema::labelCount(kBoxStyleLabels) == 1 + kBoxStyleCount, "\"Look\", then one label per style");

// "Label Mode": what a target's label says.
inline constexpr const char* kLabelModeLabels[] = {"Class", "ID", "Custom", "Confidence", "Coordinates", "Hex"};
enum LabelMode : std::int32_t {
    LabelClass,
    LabelId,
    LabelCustom,
    LabelConfidence,
    LabelCoordinates,
    LabelHex,
    kLabelModeCount,
};
static_assert(paramschema::labelCount(kLabelModeLabels) == kLabelModeCount, "one \"Label Mode\" label per mode");

// "Link Mode": which targets a link joins.
inline constexpr const char* kLinkModeLabels[] = {"Nearest", "Web", "Chain", "Hub", "Random"};
enum LinkMode : std::int32_t { LinkNearest, LinkWeb, LinkChain, LinkHub, LinkRandom, kLinkModeCount };
static_assert(paramschema::labelCount(kLinkModeLabels) == kLinkModeCount, "one \"Link Mode\" label per mode");

// "Link Shape" (ParamRead::LookFirst).
inline constexpr const char* kLinkShapeLabels[] = {"Look", "Hanging", "Arc", "Straight", "Elbow"};
enum LinkShape : std::int32_t { ShapeHanging, ShapeArc, ShapeStraight, ShapeElbow, kLinkShapeCount };
static_assert(paramschema::labelCount(kLinkShapeLabels) == 1 + kLinkShapeCount, "\"Look\", then one label per shape");
