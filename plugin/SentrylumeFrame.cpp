// The per-frame pipeline: glyph uploads, vision, ink feedback, look composite, HUD. The base has
// bound the host framebuffer and viewport on entry and restores a neutral GL state afterwards.
#include <algorithm>
#include <cmath>

#include "core/CountLimits.h"
#include "hud/HudSubmit.h"
#include "plugin/Sentrylume.h"

namespace {
// Feature-point spacing follows the raw count (at least 4) as a fraction of the grid side.
float pointSpacingFor(int pointCount) {
    return 0.5f / std::sqrt(static_cast<float>(std::max(4, pointCount)));
}
}  // namespace

VisionSettings Sentrylume::visionSettingsFor(const LookPreset& row) const {
    // The sized counts are clamped to their declared ranges: the raw integer read only limits
    // them to +-1e8, which would size per-frame work by whatever a host sends.
    const int maxTargets = clampMaxTargets(paramInt(p_.maxTargets));
    const int pointCount = clampPointCount(paramInt(p_.pointCount));
    // "Point Links" matters only when "Points" alone does not already want the points.
    const bool pointsWanted =
        paramToggle(p_.points, row.autoPoints) || paramToggle(p_.pointLinks, row.autoPointLinks);

    VisionSettings s;
    s.detectMode = paramInt(p_.detect);
    s.threshold = paramValue(p_.threshold);
    s.minArea = std::pow(60.0f, paramValue(p_.minSize)) * 0.0005f;
    s.separate = paramValue(p_.separate);
    s.maxTargets = maxTargets;
    s.smoothing = paramValue(p_.smoothing);
    s.lostTimeout = 0.5f;
    s.learnSpeed = paramValue(p_.learnSpeed);
    s.pointCount = pointsWanted ? pointCount : 0;
    s.pointSpacing = pointSpacingFor(pointCount);
    s.hue = paramValue(p_.colorHue);
    s.hueRange = kHueTolerance;
    s.simulatedCount = std::min(maxTargets, 14);
    s.simulatedSpeed = 0.5f;
    return s;
}

void Sentrylume::renderFrame() {
    const fx::FrameInput& in = frameInput();
    const fx::FrameClock& clk = clock();
    const int width = static_cast<int>(in.frameViewport.width);
    const int height = static_cast<int>(in.frameViewport.height);
    const bool hasInput = in.inputTexture != 0;

    // 1. Look row, scale and beat flash, shared by the composite and the HUD.
    const LookPreset& row = lookRow(paramValue(p_.look), params().isValid(p_.look));
    const float scale = std::max(static_cast<float>(height) / 1080.0f, 0.5f);
    // A bar phase that stands still (no beat information, or a stopped transport) would hold
    // the flash at one level for good; the beat shows only while the host's phase runs.
    const float flash =
        clk.beatMoving && paramBool(p_.flashOnBeat) ? std::exp(-6.0f * clk.beatPhase) : 0.0f;

    // 2. Glyphs the atlas worker finished since the last frame become usable for this frame's text.
    atlas_.update();

    // 3.-4. Vision, in output pixels: the viewport is the size the picture and the HUD are drawn in.
    vision_.update(in.inputTexture, in.maxU, in.maxV, width, height, clk.elapsedTime, clk.dt, visionSettingsFor(row));
    const GLuint bgTexture = vision_.bgTexture();
    const GLuint maskTexture = vision_.maskTexture();
    const int activeMode = vision_.activeMode();

    // 5. Look code and colours.
    const int lookCode = paramInt(p_.look);
    const bool customColors = paramInt(p_.colors) == 1;
    const fx::ColorRgb mainColor = paramColor(p_.mainColor);
    const fx::ColorRgb accentColor = paramColor(p_.accentColor);

    // 6. Ink feedback, only while "Ink Trails" runs on a real input; otherwise the history goes.
    const bool inkRan = lookCode == kLookInkTrails && hasInput;
    if (inkRan) {
        InkFrame ink;
        ink.inputTexture = in.inputTexture;
        ink.maxU = in.maxU;
        ink.maxV = in.maxV;
        ink.bgTexture = bgTexture;
        ink.maskTexture = maskTexture;
        ink.outputWidth = width;
        ink.outputHeight = height;
        ink.elapsedTime = clk.elapsedTime;
        ink.dt = clk.dt;
        ink.inkLength = paramValue(p_.inkLength);
        ink.detectMode = activeMode;
        ink.threshold = paramValue(p_.threshold);
        ink.vertexArray = vao();
        ink_.run(ink);
    } else {
        ink_.dropTargets();
    }

    // 7. Composite into the host's framebuffer; every pixel of the viewport is replaced.
    glBindFramebuffer(GL_FRAMEBUFFER, in.hostFBO);
    glViewport(static_cast<GLint>(in.frameViewport.x), static_cast<GLint>(in.frameViewport.y), width, height);
    CompositeFrame frame;
    frame.inputTexture = in.inputTexture;
    frame.maxU = in.maxU;
    frame.maxV = in.maxV;
    frame.bgTexture = bgTexture;
    frame.maskTexture = maskTexture;
    frame.gridWidth = vision_.gridWidth();
    frame.gridHeight = vision_.gridHeight();
    frame.inkRan = inkRan;
    frame.inkTexture = ink_.latestTexture();
    frame.width = width;
    frame.height = height;
    frame.look = lookCode;
    frame.background = paramInt(p_.background);
    frame.detectMode = activeMode;
    frame.threshold = paramValue(p_.threshold);
    frame.lumThreshold = vision_.activeThreshold();
    frame.hue = paramValue(p_.colorHue);
    frame.amount = paramValue(p_.lookAmount);
    frame.elapsedTime = clk.elapsedTime;
    frame.cloudDensity = paramValue(p_.cloudDensity);
    frame.scale = scale;
    frame.flash = flash;
    const LookRgb main = customColors ? LookRgb{mainColor.r, mainColor.g, mainColor.b} : row.pointColor;
    frame.main[0] = main.r;
    frame.main[1] = main.g;
    frame.main[2] = main.b;
    if (composite_.begin(frame)) {
        drawFullscreen(composite_.program());
        composite_.end();
    }

    // 8. HUD recorded, then drawn over the composite, premultiplied "over"; it leaves blending disabled.
    HudFrameInput hudInput;
    hudInput.look = &row;
    hudInput.scale = scale;
    hudInput.flash = flash;
    hudInput.customColors = customColors;
    hudInput.mainColor = LookRgb{mainColor.r, mainColor.g, mainColor.b};
    hudInput.accentColor = LookRgb{accentColor.r, accentColor.g, accentColor.b};
    HudFrame hudFrame;
    hudFrame.width = width;
    hudFrame.height = height;
    hudFrame.time = clk.elapsedTime;
    hudFrame.beatPhase = clk.beatPhase;
    hudFrame.beatCount = clk.beatCount;
    hudFrame.beatMoving = clk.beatMoving;
    hudFrame.bpm = clk.bpm;
    hudFrame.targets = vision_.targets().data();
    hudFrame.targetCount = vision_.targets().size();
    hudFrame.points = vision_.points().data();
    hudFrame.pointCount = vision_.points().size();
    const HudFrameRecord& hudRecord = hud_.record(hudInput, hudFrame, hudParams_, draw2d_, &atlas_);
    submitHud(hudRecord, HudGpu{&draw2dRenderer_, &text_, &atlas_});
}
