// The HUD reads the host's parameters through this narrow interface instead of the plugin, so
// the whole builder runs in tests from a table of values. The plugin maps each entry to the index
// it declared; the HUD applies the reading rules (rounding, clamps, Auto/On/Off) itself.
#pragma once
#include <cstdint>
#include <string>

enum class HudParam : int {
    Boxes,
    BoxStyle,
    LineWidth,
    BoxPadding,
    Labels,
    LabelMode,
    LabelSize,
    Links,
    LinkMode,
    LinkShape,
    LinksPerTarget,
    MaxDistance,
    LinkOpacity,
    DataPulses,
    Points,
    PointSize,
    PointLinks,
    PointLinkDistance,
    ScanLine,
    Grid,
    Crosshair,
    HudText,
    Trails,
    Glitch,
    LockOnAnimation,
    OverlayOpacity,
    Count
};

constexpr int kHudParamCount = static_cast<int>(HudParam::Count);

// Raw parameter values as the host stored them (in the parameter's own range).
class HudParamSource {
public:
    virtual ~HudParamSource() = default;
    virtual float value(HudParam param) const = 0;
};

// The HUD's parameters with their declared defaults, for tests, benchmarks and tools that drive
// the HUD without a plugin.
class HudParamTable : public HudParamSource {
public:
    HudParamTable();
    float value(HudParam param) const override;
    void set(HudParam param, float v);

private:
    float values_[kHudParamCount];
};

// Shared reading rules. Non-finite values read as 0, as the parameter registry stores them.
namespace hudread {
// Clamped to +-1e8 and rounded half away from zero.
std::int32_t integer(float v);
// Booleans are on above 0.5.
bool boolean(float v);
// "Look"-first option lists: 0 selects the look's code, v >= 1 selects code v - 1.
std::int32_t lookOrCode(float v, std::int32_t lookCode);
}  // namespace hudread
