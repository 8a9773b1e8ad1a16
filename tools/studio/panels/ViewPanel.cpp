#include "tools/studio/panels/Panels.h"

namespace studio {

void drawViewPanel(PanelContext& c) {
    StudioState& s = c.state;
    ImGui::SetNextItemWidth(150);
    if (ImGui::BeginCombo("Output size", kSizes[s.sizeChoice].label)) {
        for (int i = 0; i < kSizeCount; ++i)
            if (ImGui::Selectable(kSizes[i].label, i == s.sizeChoice)) s.sizeChoice = i;
        ImGui::EndCombo();
    }
    c.probe.lastItem("output-size");
    ImGui::RadioButton("Fit", &s.fitView, 1);
    ImGui::SameLine();
    ImGui::RadioButton("1:1", &s.fitView, 0);
    ImGui::SameLine();
    ImGui::Checkbox("Checkerboard", &s.checkerboard);
    ImGui::Text("%dx%d  %.1f fps  effect %.1f ms", c.preview.width(), c.preview.height(), s.fps, s.frameMs);
    ImGui::TextWrapped("%s", s.glRenderer.c_str());
}

}  // namespace studio
