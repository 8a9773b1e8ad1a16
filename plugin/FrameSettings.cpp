/*
 * Turns the host's parameter values into the settings that the vision analysis, the look passes
 * and the HUD read in one frame. Reader fetches each value by its declared rule, and resolve()
 * combines them with the chosen look's preset, the output height and the beat clock. Values needed
 * by several groups are worked out once, so the groups agree. The result lives in the resolver and
 * is overwritten by the next resolve().
 */
#include "plugin/FrameSettings.h"

#include <algorithm>
#include <cmath>

#include "core/ParamRead.h"
#include "hud/LabelText.h"

namespace {

using P = ParamId;
using R = ParamRead;

// Reads a row by its reading rule; a read that does not match the row's rule does not compile.
class Reader {
public:
    // Keeps only a reference, so the registry must outlive the reader; resolve() makes one on the
    // stack for each call.
    explicit Reader(const fx::ParamRegistry& params) : params_(params) {}

    template <P id>
    float value() const {
        static_assert(paramRow(id).read == R::Value, "a plain value");
        return raw<id>();
    }
    template <P id>
    int integer() const {
        constexpr const ParamRow& entry = paramRow(id);
        // The row's rule picks the branch at compile time, so the unused conversions cost nothing,
        // and a row with a rule that is not a whole number stops at the assertion below.
        if constexpr (entry.read == R::Count)
            return readCount(entry, raw<id>());
        else if constexpr (entry.read == R::LookRow)
            return readLookRow(raw<id>(), entry.options.count);
        else {
            static_assert(entry.read == R::Rounded, "a whole number");
            return roundParamInt(raw<id>());
        }
    }
    template <P id>
    bool toggle(bool lookFlag) const {
        static_assert(paramRow(id).read == R::AutoOnOff, "an Auto/On/Off toggle");
        return readAutoOnOff(raw<id>(), lookFlag);
    }
    template <P id>
    int lookFirst(int lookCode) const {
        static_assert(paramRow(id).read == R::LookFirst, "a \"Look\"-first option");
        return readLookFirst(raw<id>(), lookCode);
    }
    template <P id>
    bool on() const {
        static_assert(paramRow(id).read == R::Switch, "a switch");
        return readSwitch(raw<id>());
    }
    template <P id>
    LookRgb rgb() const {
        static_assert(paramRow(id).read == R::Rgb, "a colour");
        // A colour takes three consecutive host indices, red first, so its components must stay
        // adjacent in that order.
        constexpr int red = paramHostIndex(id);
        return {params_.value(red), params_.value(red + 1), params_.value(red + 2)};
    }

private:
    // The host index is folded at compile time: the frame reads each value without a table walk.
    template <P id>
    float raw() const {
        constexpr int index = paramHostIndex(id);
        return params_.value(index);
    }
    const fx::ParamRegistry& params_;
};

}  // namespace

const FrameSettings& FrameSettingsResolver::resolve(const fx::ParamRegistry& params, int outputHeight,
                                                    const fx::FrameClock& clock) {
    const Reader r(params);
    FrameSettings& s = settings_;
    // Read first because the preset supplies the defaults for the toggles, shapes and colours
    // below.
    const LookPreset& look = kLookPresets[r.integer<P::Look>()];
    s.look = &look;
    // Relative to 1080 lines: 2160 gives 2 and 720 gives about 0.67, while 480 would give 0.44 and
    // is held at 0.5.
    const float scale = std::max(static_cast<float>(outputHeight) / 1080.0f, 0.5f);
    // A bar phase that stands still (no beat information, or a stopped transport) would hold
    // the flash at one level for good; the beat shows only while the host's phase runs.
    const float flash = clock.beatMoving && r.on<P::FlashOnBeat>() ? std::exp(-6.0f * clock.beatPhase) : 0.0f;
    const bool customColors = r.integer<P::Colors>() == kColorsCustom;
    const LookRgb main = r.rgb<P::MainColor>();
    // Resolved ahead of both groups, because the analysis decides from them whether to look for
    // points and the HUD whether to draw them.
    const bool points = r.toggle<P::Points>(look.autoPoints);
    const bool pointLinks = r.toggle<P::PointLinks>(look.autoPointLinks);

    VisionSettings& v = s.vision;
    const int maxTargets = r.integer<P::MaxTargets>();
    const int pointCount = r.integer<P::PointCount>();
    v.detectMode = r.integer<P::Detect>();
    v.threshold = r.value<P::Threshold>();
    v.minArea = minAreaFor(r.value<P::MinSize>());
    v.separate = r.value<P::Separate>();
    v.maxTargets = maxTargets;
    v.smoothing = r.value<P::Smoothing>();
    v.lostTimeout = kLostTimeout;
    v.learnSpeed = r.value<P::LearnSpeed>();
    // "Point Links" needs the points even while "Points" itself is off.
    v.pointCount = points || pointLinks ? pointCount : 0;
    // Uses the requested count, not the one possibly set to 0 above, so the spacing does not
    // change when points are switched off.
    v.pointSpacing = pointSpacingFor(pointCount);
    v.hue = r.value<P::ColorHue>();
    v.hueRange = kHueTolerance;
    v.simulatedCount = simulatedCountFor(maxTargets);
    v.simulatedSpeed = kSimulatedSpeed;

    LookFrame& pass = s.pass;
    // The distance from the start of the table turns the preset pointer back into its row number,
    // so the passes use the same row as the HUD.
    pass.look = static_cast<int>(&look - kLookPresets);
    pass.background = r.integer<P::Background>();
    pass.amount = r.value<P::LookAmount>();
    // Copied from the vision settings so that the shaders and the analysis use one threshold and,
    // below, one hue. The detect mode is not copied: the passes need it with "Auto" resolved,
    // which has not happened here.
    pass.threshold = v.threshold;
    pass.hue = v.hue;
    pass.cloudDensity = r.value<P::CloudDensity>();
    pass.inkLength = r.value<P::InkLength>();
    pass.scale = scale;
    // With the beat moving and the switch on, this is 1 at phase 0, about 0.05 at phase 0.5 and
    // 0.002 at phase 1, so the flash has all but gone before the phase restarts.
    pass.flash = flash;
    // The picked colour counts only under "Custom"; otherwise the picture takes the look's point
    // colour and matches its points.
    const LookRgb passMain = customColors ? main : look.pointColor;
    pass.main[0] = passMain.r;
    pass.main[1] = passMain.g;
    pass.main[2] = passMain.b;

    HudSettings& h = s.hud;
    h.colors = effectiveColors(look, customColors, main, r.rgb<P::AccentColor>());
    h.glow = look.glow;
    h.linkAlpha = look.linkAlpha;
    // Each toggle passes the preset's flag, which decides only while the parameter is on "Auto".
    h.boxes = r.toggle<P::Boxes>(look.autoBoxes);
    h.labels = r.toggle<P::Labels>(look.autoLabels);
    h.links = r.toggle<P::Links>(look.autoLinks);
    h.points = points;
    h.pointLinks = pointLinks;
    h.scanLine = r.toggle<P::ScanLine>(look.autoScanLine);
    h.grid = r.toggle<P::Grid>(look.autoGrid);
    h.crosshair = r.toggle<P::Crosshair>(look.autoCrosshair);
    h.hudText = r.toggle<P::HudText>(look.autoHudText);
    h.trails = r.toggle<P::Trails>(look.autoTrails);
    h.scale = scale;
    h.flash = flash;
    h.opacity = r.value<P::OverlayOpacity>();
    // Scaled here, so a width of 2 becomes 4 pixels at 2160 lines and keeps its share of the
    // picture.
    h.lineWidthPx = r.value<P::LineWidth>() * scale;
    // The first option means "as the look has it", so the preset's own style goes in as the
    // fallback.
    h.boxStyle = r.lookFirst<P::BoxStyle>(look.boxStyle);
    h.boxPadding = r.value<P::BoxPadding>();
    h.glitch = r.value<P::Glitch>();
    h.lockOn = r.on<P::LockOnAnimation>();
    h.labelMode = r.integer<P::LabelMode>();
    h.labelSize = r.value<P::LabelSize>();
    h.linkMode = r.integer<P::LinkMode>();
    h.linkShape = r.lookFirst<P::LinkShape>(look.linkShape);
    h.linksPerTarget = r.integer<P::LinksPerTarget>();
    h.maxDistance = r.value<P::MaxDistance>();
    h.linkOpacity = r.value<P::LinkOpacity>();
    h.dataPulses = r.on<P::DataPulses>();
    h.pointSize = r.value<P::PointSize>();
    h.pointLinkDistance = r.value<P::PointLinkDistance>();

    static_assert(paramRow(P::LabelText).read == R::Words, "label words");
    constexpr int labelText = paramHostIndex(P::LabelText);
    // Words are parsed again only when the text's revision changes, which spares the other frames
    // the work. The flag forces the first parse, since a new resolver's stored revision could
    // happen to equal the registry's.
    if (!labelParsed_ || params.textRevision(labelText) != labelRevision_) {
        parseLabelWords(params.text(labelText), labelWords_);
        labelRevision_ = params.textRevision(labelText);
        labelParsed_ = true;
    }
    // Points at the resolver's own list, so the settings must not be used after the resolver is
    // gone, and a later parse changes the words seen through them.
    h.labelWords = &labelWords_;
    return s;
}
