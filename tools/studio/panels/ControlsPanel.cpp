/*
 * Draws the status lines, the parameter being learned with its Cancel button, and one row per
 * mapping with a button that forgets it. Cancelling acts directly on the map, while forgetting
 * goes through the actions once the rows are drawn.
 */
#include <imgui.h>

#include "tools/studio/panels/Panels.h"

namespace studio {

void drawControlsPanel(PanelContext& c) {
    ImGui::TextUnformatted(c.state.oscStatus.c_str());
    ImGui::TextUnformatted(c.state.midiStatus.c_str());
    control::ControlMap& controls = c.state.controls;
    if (!controls.armed().empty()) {
        ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.2f, 1.0f), "Learning %s…", controls.armed().c_str());
        ImGui::SameLine();
        if (ImGui::SmallButton("Cancel")) controls.cancel();
    }
    if (controls.mappings().empty()) {
        ImGui::TextDisabled("No mappings: right-click a parameter, Learn.");
        return;
    }
    std::string forget;
    for (const control::Mapping& m : controls.mappings()) {
        // The button label is the same in every row; the parameter name, which has at most one
        // mapping, keeps the ImGui IDs apart.
        ImGui::PushID(m.param.c_str());
        if (ImGui::SmallButton("x")) forget = m.param;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Forget this mapping");
        ImGui::SameLine();
        ImGui::Text("%s: %s", m.param.c_str(), control::describe(m.source).c_str());
        c.probe.lastItem("mapping " + m.param);
        ImGui::PopID();
    }
    // Dropped after the loop: the list is not changed while it is walked.
    if (!forget.empty()) c.actions.forget(forget);
}

}  // namespace studio
