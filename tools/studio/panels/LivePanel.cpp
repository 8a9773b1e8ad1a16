/*
 * Draws the monitor choice with the projector button, and the record path with its own button. The
 * buttons only set want flags in the state; nothing is opened or recorded from here.
 */
#include <imgui.h>
#include <imgui_stdlib.h>

#include "tools/studio/Projector.h"
#include "tools/studio/panels/Panels.h"

namespace studio {

void drawLivePanel(PanelContext& c) {
    StudioState& s = c.state;
    const std::vector<std::string> monitors = Projector::monitors();
    // The list is read again each frame, so a choice past its end, as after unplugging a monitor,
    // falls back to the first. With no monitors the choice is 0 too and must not be used as an
    // index.
    if (s.projectorChoice >= static_cast<int>(monitors.size())) s.projectorChoice = 0;
    ImGui::SetNextItemWidth(-90);
    if (ImGui::BeginCombo("##monitor", monitors.empty() ? "no monitor" : monitors[s.projectorChoice].c_str())) {
        for (int i = 0; i < static_cast<int>(monitors.size()); ++i)
            if (ImGui::Selectable(monitors[i].c_str(), i == s.projectorChoice)) s.projectorChoice = i;
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button(s.projectorOpen >= 0 ? "Close" : "Project")) s.wantProjectorToggle = true;
    c.probe.lastItem("projector-toggle");
    ImGui::SetNextItemWidth(-90);
    ImGui::InputText("##record", &s.recordField);
    c.probe.lastItem("record-path");
    ImGui::SameLine();
    if (ImGui::Button(s.recording ? "Stop" : "Record")) s.wantRecordToggle = true;
    c.probe.lastItem("record");
    if (s.recording) ImGui::Text("recording: %ld frames", s.recordedFrames);
}

}  // namespace studio
