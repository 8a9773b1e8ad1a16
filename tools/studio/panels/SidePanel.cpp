#include "tools/studio/panels/Panels.h"

namespace studio {

void drawSidePanel(PanelContext& c) {
    ImGui::Begin("Studio", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (!c.state.pluginError.empty())
        ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "No effect: %s", c.state.pluginError.c_str());
    else
        ImGui::Text("Effect: %s", c.preview.pluginName().c_str());
    if (ImGui::CollapsingHeader("Source", ImGuiTreeNodeFlags_DefaultOpen)) drawSourcePanel(c);
    if (ImGui::CollapsingHeader("Beat", ImGuiTreeNodeFlags_DefaultOpen)) drawBeatPanel(c);
    if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) drawViewPanel(c);
    if (ImGui::CollapsingHeader("Preset", ImGuiTreeNodeFlags_DefaultOpen)) drawPresetPanel(c);
    if (ImGui::CollapsingHeader("Render", ImGuiTreeNodeFlags_DefaultOpen)) drawRenderPanel(c);
    if (ImGui::CollapsingHeader("Projector and recording", ImGuiTreeNodeFlags_DefaultOpen)) drawLivePanel(c);
    ImGui::Separator();
    ImGui::TextWrapped(
        "Keys: space play/pause, 1-7 looks, F full screen, S save PNG, T tap tempo, P projector, R record, "
        "Ctrl+Q quit. "
        "Drop a file on the window to open it.");
    ImGui::End();
}

}  // namespace studio
