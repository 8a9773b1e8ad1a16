#include "hud/HudSettings.h"

#include <cmath>

#include "fx/FxPlugin.h"
#include "core/CountLimits.h"

namespace {

float finiteOr0(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

HudColors effectiveColors(const LookPreset& look, bool custom, LookRgb main, LookRgb accent)
{
    if (!custom)
        return {look.hudColor, look.linkColor, look.pointColor, look.labelBackColor, look.labelTextColor, look.accentColor};
    const float luma = 0.2126f * accent.r + 0.7152f * accent.g + 0.0722f * accent.b;
    const LookRgb text = luma > 0.55f ? LookRgb{0, 0, 0} : LookRgb{1, 1, 1};
    return {main, main, main, accent, text, accent};
}

HudSettings resolveHudSettings(const HudFrameInput& input, const HudParamSource& params)
{
    const LookPreset& look = input.look ? *input.look : kLookPresets[0];
    auto raw = [&](HudParam p) { return finiteOr0(params.value(p)); };
    auto toggle = [&](HudParam p, bool flag) { return fx::resolveToggle(true, raw(p), flag); };

    HudSettings s;
    s.colors = effectiveColors(look, input.customColors, input.mainColor, input.accentColor);
    s.glow = look.glow;
    s.linkAlpha = look.linkAlpha;

    s.boxes = toggle(HudParam::Boxes, look.autoBoxes);
    s.labels = toggle(HudParam::Labels, look.autoLabels);
    s.links = toggle(HudParam::Links, look.autoLinks);
    s.points = toggle(HudParam::Points, look.autoPoints);
    s.pointLinks = toggle(HudParam::PointLinks, look.autoPointLinks);
    s.scanLine = toggle(HudParam::ScanLine, look.autoScanLine);
    s.grid = toggle(HudParam::Grid, look.autoGrid);
    s.crosshair = toggle(HudParam::Crosshair, look.autoCrosshair);
    s.hudText = toggle(HudParam::HudText, look.autoHudText);
    s.trails = toggle(HudParam::Trails, look.autoTrails);

    s.scale = finiteOr0(input.scale);
    s.flash = finiteOr0(input.flash);
    s.opacity = raw(HudParam::OverlayOpacity);
    s.lineWidthPx = raw(HudParam::LineWidth) * s.scale;

    s.boxStyle = hudread::lookOrCode(raw(HudParam::BoxStyle), look.boxStyle);
    s.boxPadding = raw(HudParam::BoxPadding);
    s.glitch = raw(HudParam::Glitch);
    s.lockOn = hudread::boolean(raw(HudParam::LockOnAnimation));

    s.labelMode = hudread::integer(raw(HudParam::LabelMode));
    s.labelSize = raw(HudParam::LabelSize);

    s.linkMode = hudread::integer(raw(HudParam::LinkMode));
    s.linkShape = hudread::lookOrCode(raw(HudParam::LinkShape), look.linkShape);
    s.linksPerTarget = clampLinksPerTarget(hudread::integer(raw(HudParam::LinksPerTarget)));
    s.maxDistance = raw(HudParam::MaxDistance);
    s.linkOpacity = raw(HudParam::LinkOpacity);
    s.dataPulses = hudread::boolean(raw(HudParam::DataPulses));

    s.pointSize = raw(HudParam::PointSize);
    s.pointLinkDistance = raw(HudParam::PointLinkDistance);
    return s;
}
