#include "tools/studio/panels/Panels.h"

namespace studio {

void drawBeatPanel(PanelContext& c) {
    BeatClock& beat = c.state.beat;
    bool noBeat = !beat.enabled();
    if (ImGui::Checkbox("No beat", &noBeat)) beat.setEnabled(!noBeat);
    c.probe.lastItem("no-beat");
    if (!beat.enabled()) return;
    double bpm = beat.bpm();
    ImGui::SetNextItemWidth(120);
    if (ImGui::InputDouble("BPM", &bpm, 0.0, 0.0, kBpmFormat)) c.actions.setBpm(bpm, c.now);
    keepKeyboardAfterEnter(c);
    c.probe.lastItem("bpm");
    ImGui::SameLine();
    // A tap counts when the button goes down, at the time of that press.
    ImGui::Button("Tap");
    if (ImGui::IsItemActivated()) c.actions.tap(c.pressTime);
    c.probe.lastItem("tap");
    ImGui::SameLine();
    // Four lamps, the current beat lit; the first of the bar brighter.
    const int current = beat.beatInBar(c.now);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 4; ++i) {
        const ImVec2 centre(at.x + 9.0f + i * 20.0f, at.y + ImGui::GetFrameHeight() * 0.5f);
        const ImU32 lit = i == 0 ? IM_COL32(255, 200, 60, 255) : IM_COL32(80, 220, 255, 255);
        draw->AddCircleFilled(centre, 7.0f, i == current ? lit : IM_COL32(60, 60, 70, 255));
    }
    ImGui::Dummy(ImVec2(80, ImGui::GetFrameHeight()));
    c.probe.lastItem("beat-lamps");
}

}  // namespace studio
