/*
 * Holds a plain table of HUD parameter values and the rules that turn raw floats into integers,
 * switches and option codes.
 */
#include "hud/HudParams.h"

#include <cmath>

HudParamTable::HudParamTable()
{
    for (float& v : values_)
        v = 0.0f;  // every Auto/On/Off toggle and "Look"-first option defaults to entry 0
    set(HudParam::LineWidth, 1.5f);
    set(HudParam::BoxPadding, 0.04f);
    set(HudParam::LabelSize, 1.0f);
    set(HudParam::LinksPerTarget, 2.0f);
    set(HudParam::MaxDistance, 0.6f);
    set(HudParam::LinkOpacity, 1.0f);
    set(HudParam::DataPulses, 1.0f);
    set(HudParam::PointSize, 2.5f);
    set(HudParam::PointLinkDistance, 0.08f);
    set(HudParam::LockOnAnimation, 1.0f);
    set(HudParam::OverlayOpacity, 1.0f);
}

float HudParamTable::value(HudParam param) const
{
    const int i = static_cast<int>(param);
    // An index outside the table, including Count itself, reads as 0, and set ignores it.
    return i >= 0 && i < kHudParamCount ? values_[i] : 0.0f;
}

void HudParamTable::set(HudParam param, float v)
{
    const int i = static_cast<int>(param);
    if (i >= 0 && i < kHudParamCount)
        values_[i] = v;
}

namespace hudread {

std::int32_t integer(float v)
{
    if (!std::isfinite(v))
        return 0;
    double d = v;
    if (d > 1e8)
        d = 1e8;
    if (d < -1e8)
        d = -1e8;
    // The value is finite and clamped by now, so the cast cannot overflow; 2.5 becomes 3 and -2.5
    // becomes -3.
    return static_cast<std::int32_t>(std::round(d));
}

bool boolean(float v)
{
    return v > 0.5f;  // NaN compares false: off
}

std::int32_t lookOrCode(float v, std::int32_t lookCode)
{
    const std::int32_t option = integer(v);
    // An option of 3 gives code 2, while 0.4 rounds to 0 and takes the look's code.
    return option == 0 ? lookCode : option - 1;
}

}  // namespace hudread
