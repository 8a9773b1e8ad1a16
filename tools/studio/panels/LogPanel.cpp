/*
 * Draws the log lines in a fixed window that follows new lines while it is scrolled to the bottom.
 */
#include "tools/studio/panels/Panels.h"

namespace studio {

void drawLogPanel(PanelContext& c, const ImVec2& pos, const ImVec2& size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("Log", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    for (const std::string& line : c.state.log) ImGui::TextUnformatted(line.c_str());
    // Within 20 pixels of the end counts as the bottom, so a reader further up is not pulled down.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 20) ImGui::SetScrollHereY(1.0f);
    c.probe.state("log-lines", std::to_string(c.state.log.size()));
    ImGui::End();
}

}  // namespace studio
