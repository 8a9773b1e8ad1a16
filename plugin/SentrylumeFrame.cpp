// The per-frame pipeline: parameters, glyph uploads, vision, ink feedback, look composite, HUD.
// The base has bound the host framebuffer and viewport on entry and restores a neutral GL state
// afterwards.
#include "hud/HudSubmit.h"
#include "plugin/Sentrylume.h"

void Sentrylume::renderFrame() {
    const fx::FrameInput& in = frameInput();
    const fx::FrameClock& clk = clock();
    const int width = static_cast<int>(in.frameViewport.width);
    const int height = static_cast<int>(in.frameViewport.height);

    // 1. The parameters, read once into one record per stage.
    const FrameSettings& s = settings_.resolve(params(), height, clk);

    // 2. Glyphs the atlas worker finished since the last frame become usable for this frame's text.
    atlas_.update();

    // 3. Vision, in output pixels: the viewport is the size the picture and the HUD are drawn in.
    vision_.update(in.inputTexture, in.maxU, in.maxV, width, height, clk.elapsedTime, clk.dt, s.vision);

    // 4. Ink feedback, only while "Ink Trails" runs on a real input; otherwise the history goes.
    LookFrame pass = lookFrame(s.pass);
    pass.inkRan = pass.look == kLookInkTrails && pass.inputTexture != 0;
    if (pass.inkRan)
        ink_.run(pass);
    else
        ink_.dropTargets();
    pass.inkTexture = ink_.latestTexture();

    // 5. Composite into the host's framebuffer, after its own pre-pass (the point cloud's cells);
    // every pixel of the viewport is replaced.
    composite_.prepare(pass);
    bindHostTarget();
    if (composite_.begin(pass)) drawFullscreen(composite_.program());

    // 6. HUD recorded, then drawn over the composite, premultiplied "over". Like every pass it leaves
    // its state set; the base's scope puts all of it back after this call.
    submitHud(hud_.record(s.hud, hudFrame(), draw2d_, &atlas_), HudGpu{&draw2dRenderer_, &text_, &atlas_});
}

LookFrame Sentrylume::lookFrame(const LookFrame& resolved) const {
    const fx::FrameInput& in = frameInput();
    LookFrame f = resolved;
    f.inputTexture = in.inputTexture;
    f.maxU = in.maxU;
    f.maxV = in.maxV;
    f.width = static_cast<int>(in.frameViewport.width);
    f.height = static_cast<int>(in.frameViewport.height);
    f.elapsedTime = clock().elapsedTime;
    f.dt = clock().dt;
    f.bgTexture = vision_.bgTexture();
    f.maskTexture = vision_.maskTexture();
    f.gateTexture = vision_.gateTexture();
    f.gridWidth = vision_.gridWidth();
    f.gridHeight = vision_.gridHeight();
    f.detectMode = vision_.activeMode();
    f.lumThreshold = vision_.activeThreshold();
    return f;
}

HudFrame Sentrylume::hudFrame() const {
    const fx::FrameClock& clk = clock();
    HudFrame f;
    f.width = static_cast<int>(frameInput().frameViewport.width);
    f.height = static_cast<int>(frameInput().frameViewport.height);
    f.time = clk.elapsedTime;
    f.beatPhase = clk.beatPhase;
    f.beatCount = clk.beatCount;
    f.beatMoving = clk.beatMoving;
    f.bpm = clk.bpm;
    f.targets = vision_.targets().data();
    f.targetCount = vision_.targets().size();
    f.points = vision_.points().data();
    f.pointCount = vision_.points().size();
    return f;
}
