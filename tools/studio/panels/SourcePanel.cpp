/*
 * Lets the user choose a kind of source, type its path and open it, then shows the status and
 * transport controls of whatever is open. The upper half edits the choice and path in the shared
 * state; the lower half follows the status of the opened source, which can differ from the choice.
 * Opening, playing, stepping and seeking all go through the context's actions.
 */
#include <iterator>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "tools/studio/panels/Panels.h"

namespace studio {

namespace {

// Items of a row go on to the next line when the panel is too narrow for them.
void sameLineIfRoom(float nextWidth) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The content region is relative to the window while item rectangles are in screen
    // coordinates, so the window position is added before comparing.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (ImGui::GetItemRectMax().x + spacing + nextWidth <= right) ImGui::SameLine();
}

}  // namespace

void drawSourcePanel(PanelContext& c) {
    StudioState& s = c.state;
    // ImGui's radio buttons write to an int, so the enum is copied out here and cast back after
    // the loop.
    int kind = static_cast<int>(s.sourceChoice);
    const struct {
        const char* label;
        SourceKind kind;
        const char* probe;
    } choices[] = {{"Video", SourceKind::VideoFile, "source-video"},
                   {"Images", SourceKind::ImageFolder, "source-images"},
                   {"Live", SourceKind::Live, "source-live"},
                   {"None", SourceKind::None, "source-none"}};
    for (std::size_t i = 0; i < std::size(choices); ++i) {
        // The next button is not drawn yet, so its width is worked out in advance: a square as
        // high as a frame, the inner spacing and the label. The first button has nothing to follow
        // and starts the row.
        if (i)
            sameLineIfRoom(ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                           ImGui::CalcTextSize(choices[i].label).x);
        ImGui::RadioButton(choices[i].label, &kind, static_cast<int>(choices[i].kind));
        c.probe.lastItem(choices[i].probe);
    }
    s.sourceChoice = static_cast<SourceKind>(kind);
    const char* hint = s.sourceChoice == SourceKind::Live ? "/dev/video0 or lavfi:testsrc" : "path";
    ImGui::SetNextItemWidth(-60);
    if (ImGui::InputTextWithHint("##source", hint, &s.sourceField)) c.actions.sourcePathTyped();
    // Asked before the Open button is submitted, as the button would then be the last item.
    const bool enter = keepKeyboardAfterEnter(c);
    c.probe.lastItem("source-path");
    ImGui::SameLine();
    // The button comes first in the test so that it is drawn even in the frame where Enter is
    // pressed.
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
    // The stored index counts from 0, so index 0 of 250 frames reads as frame 1 of 250.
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
        // ImGui edits a local copy; the stored rate is left for setFolderRate to deal with.
        float fps = static_cast<float>(s.folderFps);
        if (ImGui::InputFloat("fps", &fps, 1.0f, 5.0f, "%.2f")) c.actions.setFolderRate(fps);
        c.probe.lastItem("folder-fps");
    }
    // A single frame leaves nothing to scrub. With 250 frames the slider runs from 0 to 249.
    if (src.frameCount > 1) {
        ImGui::SetNextItemWidth(-1);
        int frame = s.scrubFrame;
        if (ImGui::SliderInt("##scrub", &frame, 0, static_cast<int>(src.frameCount - 1), "frame %d"))
            c.actions.seek(frame);
        c.probe.lastItem("scrub");
    }
}

}  // namespace studio
