#include <imgui.h>
#include <imgui_stdlib.h>

#include "tools/studio/panels/Panels.h"

namespace studio {

void drawSourcePanel(PanelContext& c) {
    StudioState& s = c.state;
    int kind = static_cast<int>(s.sourceChoice);
    ImGui::RadioButton("Video", &kind, static_cast<int>(SourceKind::VideoFile));
    c.probe.lastItem("source-video");
    ImGui::SameLine();
    ImGui::RadioButton("Images", &kind, static_cast<int>(SourceKind::ImageFolder));
    ImGui::SameLine();
    ImGui::RadioButton("Live", &kind, static_cast<int>(SourceKind::Live));
    ImGui::SameLine();
    ImGui::RadioButton("None", &kind, static_cast<int>(SourceKind::None));
    c.probe.lastItem("source-none");
    s.sourceChoice = static_cast<SourceKind>(kind);
    const char* hint = s.sourceChoice == SourceKind::Live ? "/dev/video0 or lavfi:testsrc" : "path";
    ImGui::SetNextItemWidth(-60);
    const bool enter = ImGui::InputTextWithHint("##source", hint, &s.sourceField, ImGuiInputTextFlags_EnterReturnsTrue);
    c.probe.lastItem("source-path");
    ImGui::SameLine();
    if (ImGui::Button("Open") || enter) c.actions.openFromPanel();
    c.probe.lastItem("source-open");

    const SourceStatus& src = s.source;
    if (!src.open) {
        ImGui::TextDisabled(s.sourceChoice == SourceKind::None ? "No input: the effect runs on its own."
                                                               : "Nothing open.");
        return;
    }
    if (src.kind == SourceKind::Live) {
        ImGui::Text("Live %dx%d, frame %ld", src.width, src.height, s.frameIndex);
        return;
    }
    ImGui::Text("%dx%d at %.3g fps, frame %ld of %ld", src.width, src.height, src.fps, s.frameIndex + 1,
                src.frameCount);
    if (ImGui::Button(s.clock.playing() ? "Pause" : "Play")) c.actions.togglePlay();
    c.probe.lastItem("play");
    ImGui::SameLine();
    if (ImGui::Button("Step")) c.actions.step();
    c.probe.lastItem("step");
    if (src.kind == SourceKind::ImageFolder) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(110);
        float fps = static_cast<float>(s.folderFps);
        if (ImGui::InputFloat("fps", &fps, 1.0f, 5.0f, "%.2f")) c.actions.setFolderRate(fps);
        c.probe.lastItem("folder-fps");
    }
    if (src.frameCount > 1) {
        ImGui::SetNextItemWidth(-1);
        int frame = s.scrubFrame;
        if (ImGui::SliderInt("##scrub", &frame, 0, static_cast<int>(src.frameCount - 1), "frame %d"))
            c.actions.seek(frame);
        c.probe.lastItem("scrub");
    }
}

}  // namespace studio
