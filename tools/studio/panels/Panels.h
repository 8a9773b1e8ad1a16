// The studio's panels, one file each. A panel reads the state, draws its ImGui widgets and calls
// the actions for what the user did; it keeps nothing of its own between frames.
#pragma once
#include <imgui.h>

#include "tools/studio/EffectThread.h"
#include "tools/studio/LiveEffect.h"
#include "tools/studio/StudioActions.h"
#include "tools/studio/StudioState.h"
#include "tools/studio/UiProbe.h"

namespace studio {

struct PanelContext {
    StudioState& state;
    StudioActions& actions;
    LiveEffect& preview;
    UiProbe& probe;
    double now = 0.0;             // seconds on the loop's clock
    double pressTime = 0.0;       // the latest mouse press, on the same clock
    unsigned checkerTexture = 0;  // behind transparent pictures
    EffectThread::Output output;  // the newest finished output of the effect
};

// Call after a text field. ImGui lets go of a text field on Enter, and whatever the user types on
// would reach the shortcuts: this field keeps the keyboard instead. True on the frame Enter was
// first pressed in it (a held Enter repeats; the field acts once).
bool keepKeyboardAfterEnter(PanelContext& c);

// The sections of the side panel.
void drawSourcePanel(PanelContext& c);
void drawBeatPanel(PanelContext& c);
void drawViewPanel(PanelContext& c);
void drawPresetPanel(PanelContext& c);
void drawControlsPanel(PanelContext& c);
void drawRenderPanel(PanelContext& c);
void drawLivePanel(PanelContext& c);  // projector and recording
// The side panel's window, holding the sections above; the parameters' window; or both as two
// tabs of one window when the window is narrow.
void drawSidePanel(PanelContext& c);
void drawParameterPanel(PanelContext& c);
void drawTabbedPanel(PanelContext& c);
void drawSideContents(PanelContext& c);
void drawParameterContents(PanelContext& c);
// Windows of their own.
void drawLogPanel(PanelContext& c, const ImVec2& pos, const ImVec2& size);
void drawOutputView(PanelContext& c, const ImVec2& pos, const ImVec2& size);

}  // namespace studio
