// The effect's host parameters as one table: name, kind, default, range, group, option labels and
// the rule the frame reads the raw value by. The declarations the host sees, the host indices and
// the count limits are all derived from it. The row order is the host order and so part of the
// plugin's interface: a row never moves, new rows go at the end.
#pragma once
#include <cstdint>

#include "core/ParamOptions.h"

// One id per row. A colour is one row but three host parameters (red, green, blue).
enum class ParamId : int {
    Look,
    LookAmount,
    Background,
    Colors,
    MainColor,
    AccentColor,
    CloudDensity,
    InkLength,
    Detect,
    Threshold,
    MinSize,
    MaxTargets,
    Separate,
    Smoothing,
    LearnSpeed,
    ColorHue,
    Boxes,
    BoxStyle,
    LineWidth,
    BoxPadding,
    Labels,
    LabelMode,
    LabelText,
    LabelSize,
    Links,
    LinkMode,
    LinkShape,
    LinksPerTarget,
    MaxDistance,
    LinkOpacity,
    DataPulses,
    Points,
    PointCount,
    PointSize,
    PointLinks,
    PointLinkDistance,
    ScanLine,
    Grid,
    Crosshair,
    HudText,
    Trails,
    FlashOnBeat,
    Glitch,
    LockOnAnimation,
    OverlayOpacity,
    Count
};

enum class ParamKind : std::uint8_t { Float, Integer, Boolean, Option, Text, Color };

// How the frame turns the stored value into what a stage reads (core/ParamRead.h holds the rules).
enum class ParamRead : std::uint8_t {
    Value,      // the stored float as it is
    Rounded,    // a whole number: option codes and plain integers
    Count,      // rounded, then clamped to the declared range: the value sizes per-frame work
    LookRow,    // rounded and clamped to the rows of the look table
    AutoOnOff,  // rounded: 0 follows the look's flag for the element, 1 on, anything else off
    LookFirst,  // rounded: 0 takes the look's own code, n >= 1 code n - 1
    Switch,     // on above 0.5
    Rgb,        // the three components as they are
    Words,      // the text split at commas into label words
};

struct ParamOptions {
    const char* const* labels = nullptr;
    int count = 0;
};

struct ParamRow {
    ParamId id;
    const char* name;
    ParamKind kind;
    ParamRead read;
    float def[3];  // def[0] for everything but a colour (red, green, blue)
    float min;
    float max;
    ParamOptions options;
    const char* text;  // default of a text parameter
    const char* group;
};

namespace paramschema {

template <int N>
constexpr ParamOptions options(const char* const (&labels)[N]) {
    return {labels, N};
}

constexpr ParamRow floatParam(ParamId id, const char* name, float def, float min, float max, const char* group) {
    return {id, name, ParamKind::Float, ParamRead::Value, {def, 0, 0}, min, max, {}, nullptr, group};
}
constexpr ParamRow intParam(ParamId id, const char* name, ParamRead read, int def, int min, int max,
                            const char* group) {
    return {id,
            name,
            ParamKind::Integer,
            read,
            {static_cast<float>(def), 0, 0},
            static_cast<float>(min),
            static_cast<float>(max),
            {},
            nullptr,
            group};
}
constexpr ParamRow boolParam(ParamId id, const char* name, bool def, const char* group) {
    return {id, name, ParamKind::Boolean, ParamRead::Switch, {def ? 1.0f : 0.0f, 0, 0}, 0, 1, {}, nullptr, group};
}
// Options default to their first entry; the range is that of the codes.
constexpr ParamRow optionParam(ParamId id, const char* name, ParamRead read, ParamOptions labels, const char* group) {
    return {id,      name, ParamKind::Option, read, {0, 0, 0}, 0, static_cast<float>(labels.count - 1), labels,
            nullptr, group};
}
constexpr ParamRow colorParam(ParamId id, const char* name, float r, float g, float b, const char* group) {
    return {id, name, ParamKind::Color, ParamRead::Rgb, {r, g, b}, 0, 1, {}, nullptr, group};
}
constexpr ParamRow textParam(ParamId id, const char* name, const char* text, const char* group) {
    return {id, name, ParamKind::Text, ParamRead::Words, {0, 0, 0}, 0, 0, {}, text, group};
}

constexpr ParamRow toggle(ParamId id, const char* name, const char* group) {
    return optionParam(id, name, ParamRead::AutoOnOff, options(kAutoOnOffLabels), group);
}

using P = ParamId;
using R = ParamRead;

// clang-format off
inline constexpr ParamRow kTable[] = {
    optionParam(P::Look, "Look", R::LookRow, options(kLookLabels), "Look"),
    floatParam(P::LookAmount, "Look Amount", 1.0f, 0.0f, 1.0f, "Look"),
    optionParam(P::Background, "Background", R::Rounded, options(kBackgroundLabels), "Look"),
    optionParam(P::Colors, "Colors", R::Rounded, options(kColorsLabels), "Look"),
    colorParam(P::MainColor, "Main Color", 0.2f, 0.95f, 1.0f, "Look"),
    colorParam(P::AccentColor, "Accent Color", 1.0f, 0.25f, 0.5f, "Look"),
    floatParam(P::CloudDensity, "Cloud Density", 0.7f, 0.0f, 1.0f, "Look"),
    floatParam(P::InkLength, "Ink Length", 0.45f, 0.0f, 1.0f, "Look"),

    optionParam(P::Detect, "Detect", R::Rounded, options(kDetectLabels), "Detect"),
    floatParam(P::Threshold, "Threshold", 0.45f, 0.0f, 1.0f, "Detect"),
    floatParam(P::MinSize, "Min Size", 0.25f, 0.0f, 1.0f, "Detect"),
    intParam(P::MaxTargets, "Max Targets", R::Count, 16, 1, 48, "Detect"),
    floatParam(P::Separate, "Separate", 0.35f, 0.0f, 1.0f, "Detect"),
    floatParam(P::Smoothing, "Smoothing", 0.6f, 0.0f, 1.0f, "Detect"),
    floatParam(P::LearnSpeed, "Learn Speed", 0.45f, 0.0f, 1.0f, "Detect"),
    floatParam(P::ColorHue, "Color Hue", 0.07f, 0.0f, 1.0f, "Detect"),

    toggle(P::Boxes, "Boxes", "Boxes"),
    optionParam(P::BoxStyle, "Box Style", R::LookFirst, options(kBoxStyleLabels), "Boxes"),
    floatParam(P::LineWidth, "Line Width", 1.5f, 0.5f, 8.0f, "Boxes"),
    floatParam(P::BoxPadding, "Box Padding", 0.04f, -0.2f, 0.5f, "Boxes"),
    toggle(P::Labels, "Labels", "Boxes"),
    optionParam(P::LabelMode, "Label Mode", R::Rounded, options(kLabelModeLabels), "Boxes"),
    textParam(P::LabelText, "Label Text", "PERSON, TARGET, SUBJECT", "Boxes"),
    floatParam(P::LabelSize, "Label Size", 1.0f, 0.4f, 3.0f, "Boxes"),

    toggle(P::Links, "Links", "Links"),
    optionParam(P::LinkMode, "Link Mode", R::Rounded, options(kLinkModeLabels), "Links"),
    optionParam(P::LinkShape, "Link Shape", R::LookFirst, options(kLinkShapeLabels), "Links"),
    intParam(P::LinksPerTarget, "Links Per Target", R::Count, 2, 1, 6, "Links"),
    floatParam(P::MaxDistance, "Max Distance", 0.6f, 0.05f, 1.0f, "Links"),
    floatParam(P::LinkOpacity, "Link Opacity", 1.0f, 0.0f, 1.0f, "Links"),
    boolParam(P::DataPulses, "Data Pulses", true, "Links"),

    toggle(P::Points, "Points", "Points"),
    intParam(P::PointCount, "Point Count", R::Count, 120, 4, 400, "Points"),
    floatParam(P::PointSize, "Point Size", 2.5f, 0.5f, 8.0f, "Points"),
    toggle(P::PointLinks, "Point Links", "Points"),
    floatParam(P::PointLinkDistance, "Point Link Distance", 0.08f, 0.01f, 0.3f, "Points"),

    toggle(P::ScanLine, "Scan Line", "HUD"),
    toggle(P::Grid, "Grid", "HUD"),
    toggle(P::Crosshair, "Crosshair", "HUD"),
    toggle(P::HudText, "HUD Text", "HUD"),
    toggle(P::Trails, "Trails", "HUD"),
    boolParam(P::FlashOnBeat, "Flash On Beat", true, "HUD"),
    floatParam(P::Glitch, "Glitch", 0.0f, 0.0f, 1.0f, "HUD"),
    boolParam(P::LockOnAnimation, "Lock-On Animation", true, "HUD"),
    floatParam(P::OverlayOpacity, "Overlay Opacity", 1.0f, 0.0f, 1.0f, "HUD"),
};
// clang-format on

constexpr int kRows = static_cast<int>(sizeof(kTable) / sizeof(kTable[0]));

constexpr bool rowsInIdOrder() {
    for (int i = 0; i < kRows; ++i)
        if (static_cast<int>(kTable[i].id) != i) return false;
    return kRows == static_cast<int>(ParamId::Count);
}
static_assert(rowsInIdOrder(), "one row per id, in id order");

}  // namespace paramschema

constexpr const ParamRow& paramRow(ParamId id) { return paramschema::kTable[static_cast<int>(id)]; }

// How many host parameters a row declares.
constexpr int paramWidth(const ParamRow& entry) { return entry.kind == ParamKind::Color ? 3 : 1; }

// The host index of a row (for a colour, that of its red component).
constexpr int paramHostIndex(ParamId id) {
    int index = 0;
    for (int i = 0; i < static_cast<int>(id); ++i) index += paramWidth(paramschema::kTable[i]);
    return index;
}

constexpr int kParamRowCount = paramschema::kRows;
constexpr int kHostParamCount = paramHostIndex(ParamId::Count);
