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
    // The effect's real time per frame (until its frame's fence passed), beside the rates it is
    // fed at and shown at.
    ImGui::Text("%dx%d  window %.0f fps", c.preview.width(), c.preview.height(), s.fps);
    ImGui::Text("effect %.1f ms (%.1f fps)  source %.1f fps", s.effect.effectMs, s.effect.effectFps, s.sourceFps);
    c.probe.lastItem("readout");
    ImGui::TextWrapped("%s", s.glRenderer.c_str());
}

}  // namespace studio
