/*
 * Draws one path field that serves both buttons: loading and saving act on the text it holds in
 * that frame.
 */
#include <imgui.h>
#include <imgui_stdlib.h>

#include "tools/studio/panels/Panels.h"

namespace studio {

void drawPresetPanel(PanelContext& c) {
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##preset", &c.state.presetField);
    // The returned Enter press is dropped here, so Enter keeps the focus but loads nothing.
    keepKeyboardAfterEnter(c);
    c.probe.lastItem("preset-path");
    if (ImGui::Button("Load preset")) c.actions.loadPreset(c.state.presetField, c.now);
    c.probe.lastItem("preset-load");
    ImGui::SameLine();
    if (ImGui::Button("Save preset")) c.actions.savePreset(c.state.presetField);
    c.probe.lastItem("preset-save");
}

}  // namespace studio
