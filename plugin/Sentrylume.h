// The Sentrylume effect: a tracking HUD drawn over a re-rendered picture. This class owns the
// parameter set and the per-instance components; the passes live in their own subsystems.
#pragma once
#include "fx/FxPlugin.h"
#include "text/TextAtlas.h"
#include "text/TextRenderer.h"
#include "draw/Draw2D.h"
#include "gl/Draw2DRenderer.h"
#include "hud/HudOverlay.h"
#include "looks/CompositePass.h"
#include "looks/InkPass.h"
#include "plugin/FrameSettings.h"
#include "vision/VisionSystem.h"

class Sentrylume : public fx::FxPlugin {
public:
    static constexpr int kParameterCount = kHostParamCount;

    Sentrylume();
    ~Sentrylume() override;

    // Not reachable through the host interface: replaces the composite fragment body used by the
    // next GL setup (null restores the built-in one), so tests can exercise a rejected shader.
    void setCompositeBodyForTesting(const char* body) { compositeBodyOverride_ = body; }
    // Not reachable through the host interface: whether the work the effect hands to other threads
    // (glyph bitmaps, every pass's variants compiling in the driver) has all finished. An offline
    // renderer waits for it between frames so that its output does not depend on their timing;
    // hosts never wait, and the frame path never asks. Polls without blocking.
    bool backgroundWorkDone() { return atlas_.workerIdle() && !builds_.pending(); }
    // Read-only views of the passes for tests.
    const InkPass& inkPass() const { return ink_; }
    const VisionSystem& vision() const { return vision_; }
    const TextAtlas& textAtlas() const { return atlas_; }
    const HudOverlay& hud() const { return hud_; }

protected:
    bool createGLResources() override;
    void destroyGLResources() override;
    void renderFrame() override;

private:
    // The shared pass input for this frame: the resolved parameters plus the host's frame and
    // the analysis.
    LookFrame lookFrame(const LookFrame& resolved) const;
    HudFrame hudFrame() const;

    FrameSettingsResolver settings_;

    // Every pass's variants join this list when they start, so the effect asks it alone whether
    // the driver is still compiling. Declared before the passes: it outlives them.
    BackgroundBuilds builds_;
    // GL components; created in createGLResources (ink targets lazily by the frame pipeline) and
    // released in destroyGLResources.
    CompositePass composite_;
    InkPass ink_;
    VisionSystem vision_;
    Draw2DRenderer draw2dRenderer_;
    TextRenderer text_;
    TextAtlas atlas_;
    HudOverlay hud_;
    Draw2D draw2d_;  // the HUD's shapes of the frame, recorded on the CPU
    const char* compositeBodyOverride_ = nullptr;
};

// The factory the registration hands to the dispatcher.
FFResult createSentrylume(CFFGLPlugin** instance);
