// The Sentrylume effect: a tracking HUD drawn over a re-rendered picture. This class owns the
// parameter set and the per-instance components; the passes live in their own subsystems.
#pragma once
#include "fx/FxPlugin.h"
#include "text/TextAtlas.h"
#include "text/TextRenderer.h"
#include "draw/Draw2D.h"
#include "gl/Draw2DRenderer.h"
#include "hud/HudOverlay.h"
#include "hud/RegistryHudParams.h"
#include "looks/CompositePass.h"
#include "looks/InkPass.h"
#include "looks/LookPreset.h"
#include "vision/VisionSettings.h"
#include "vision/VisionSystem.h"

// Indices of the declared parameters, filled by the constructor in declaration order. For a
// colour the index is that of its red component; green and blue follow it.
struct SentrylumeParams {
    int look = -1;
    int lookAmount = -1;
    int background = -1;
    int colors = -1;
    int mainColor = -1;
    int accentColor = -1;
    int cloudDensity = -1;
    int inkLength = -1;
    int detect = -1;
    int threshold = -1;
    int minSize = -1;
    int maxTargets = -1;
    int separate = -1;
    int smoothing = -1;
    int learnSpeed = -1;
    int colorHue = -1;
    int boxes = -1;
    int boxStyle = -1;
    int lineWidth = -1;
    int boxPadding = -1;
    int labels = -1;
    int labelMode = -1;
    int labelText = -1;
    int labelSize = -1;
    int links = -1;
    int linkMode = -1;
    int linkShape = -1;
    int linksPerTarget = -1;
    int maxDistance = -1;
    int linkOpacity = -1;
    int dataPulses = -1;
    int points = -1;
    int pointCount = -1;
    int pointSize = -1;
    int pointLinks = -1;
    int pointLinkDistance = -1;
    int scanLine = -1;
    int grid = -1;
    int crosshair = -1;
    int hudText = -1;
    int trails = -1;
    int flashOnBeat = -1;
    int glitch = -1;
    int lockOnAnimation = -1;
    int overlayOpacity = -1;
};

class Sentrylume : public fx::FxPlugin {
public:
    static constexpr int kParameterCount = 49;

    Sentrylume();
    ~Sentrylume() override;

    const SentrylumeParams& paramIndex() const { return p_; }

    // The vision settings this frame's parameters produce under the given look row.
    VisionSettings visionSettingsFor(const LookPreset& row) const;
    // Not reachable through the host interface: replaces the composite fragment body used by the
    // next GL setup (null restores the built-in one), so tests can exercise a rejected shader.
    void setCompositeBodyForTesting(const char* body) { compositeBodyOverride_ = body; }
    // Not reachable through the host interface: whether the work the effect hands to other threads
    // (glyph bitmaps, composite variants compiling in the driver) has all finished. An offline
    // renderer waits for it between frames so that its output does not depend on their timing;
    // hosts never wait, and the frame path never asks. Polls without blocking.
    bool backgroundWorkDone() { return atlas_.workerIdle() && !composite_.variantsCompiling(); }
    // Read-only views of the passes for tests.
    const InkPass& inkPass() const { return ink_; }
    const VisionSystem& vision() const { return vision_; }
    const TextAtlas& textAtlas() const { return atlas_; }
    const HudOverlay& hud() const { return hud_; }

protected:
    bool createGLResources() override;
    void destroyGLResources() override;
    void renderFrame() override;
    void textParameterChanged(unsigned index) override;

private:
    void declareParameters();
    // Points the HUD's parameter reads at the indices declareParameters() gave them.
    void bindHudParameters();

    SentrylumeParams p_;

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
    RegistryHudParams hudParams_{params()};
    const char* compositeBodyOverride_ = nullptr;
};

// The factory the registration hands to the dispatcher.
FFResult createSentrylume(CFFGLPlugin** instance);
