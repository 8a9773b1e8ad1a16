/*
 * Lays out the studio's controls either as two windows, one for the side contents and one for the
 * parameters, or as two tabs of a single window. The section panels are drawn from here in a fixed
 * order, and all work on the same PanelContext. Text fields in those panels share one helper that
 * keeps the keyboard in the field after Enter.
 */
#include "tools/studio/panels/Panels.h"

namespace studio {

namespace {

constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;

}  // namespace

// Has to be called directly after the text field, because ImGui's item queries and the -1 focus
// offset refer to the last item submitted. The result is true only in the frame where Enter goes
// down, even though the focus is restored on later repeats too.
bool keepKeyboardAfterEnter(PanelContext& c) {
    const int enter = ImGui::GetKeyIndex(ImGuiKey_Enter), keypadEnter = ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter);
    // A field is also deactivated by a click elsewhere or by Tab; asking for a held Enter leaves
    // the focus alone in those cases.
    if (!(ImGui::IsKeyDown(enter) || ImGui::IsKeyDown(keypadEnter)) || !ImGui::IsItemDeactivated()) return false;
    // Also when a held Enter repeats: each repeat lets go of the field again.
    ImGui::SetKeyboardFocusHere(-1);
    c.state.textFieldKeepsKeys = true;
    // The false turns key repeat off, so holding Enter opens a source once and not over and over.
    return ImGui::IsKeyPressed(enter, false) || ImGui::IsKeyPressed(keypadEnter, false);
}

void drawSideContents(PanelContext& c) {
    if (!c.state.pluginError.empty())
        ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "No effect: %s", c.state.pluginError.c_str());
    else
        ImGui::Text("Effect: %s", c.preview.pluginName().c_str());
    if (ImGui::CollapsingHeader("Source", ImGuiTreeNodeFlags_DefaultOpen)) drawSourcePanel(c);
    if (ImGui::CollapsingHeader("Beat", ImGuiTreeNodeFlags_DefaultOpen)) drawBeatPanel(c);
    if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) drawViewPanel(c);
    if (ImGui::CollapsingHeader("Preset", ImGuiTreeNodeFlags_DefaultOpen)) drawPresetPanel(c);
    if (ImGui::CollapsingHeader("Controls", ImGuiTreeNodeFlags_DefaultOpen)) drawControlsPanel(c);
    if (ImGui::CollapsingHeader("Render", ImGuiTreeNodeFlags_DefaultOpen)) drawRenderPanel(c);
    if (ImGui::CollapsingHeader("Projector and recording", ImGuiTreeNodeFlags_DefaultOpen)) drawLivePanel(c);
    ImGui::Separator();
    ImGui::TextWrapped(
        "Keys: space play/pause, 1-7 looks, F full screen, S save PNG, T tap tempo, P projector, R record, "
        "Ctrl+Q quit. "
        "Right-click a parameter to learn a MIDI, OSC or key control for it. Drop a file on the window to open it.");
}

void drawSidePanel(PanelContext& c) {
    ImGui::Begin("Studio", nullptr, kPanelFlags);
    drawSideContents(c);
    ImGui::End();
}

void drawParameterPanel(PanelContext& c) {
    ImGui::Begin("Parameters", nullptr, kPanelFlags);
    drawParameterContents(c);
    ImGui::End();
}

// Uses the same window title as drawSidePanel, and ImGui identifies windows by title: calling both
// in one frame would put both contents into one window.
void drawTabbedPanel(PanelContext& c) {
    ImGui::Begin("Studio", nullptr, kPanelFlags);
    if (ImGui::BeginTabBar("panels")) {
        const bool studio = ImGui::BeginTabItem("Studio");
        // Recorded before the tab's contents are drawn, since those would replace the tab as
        // ImGui's last item. It runs for a closed tab as well.
        c.probe.lastItem("tab studio");
        if (studio) {
            drawSideContents(c);
            ImGui::EndTabItem();
        }
        const bool parameters = ImGui::BeginTabItem("Parameters");
        c.probe.lastItem("tab parameters");
        if (parameters) {
            drawParameterContents(c);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    // ImGui wants End after every Begin, whereas EndTabBar and EndTabItem may only follow a Begin
    // call that returned true.
    ImGui::End();
}

}  // namespace studio
