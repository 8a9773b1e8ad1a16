/*
 * Draws the render path field and, below it, either the progress and cancel button of a running
 * render or the start button with the message of the last one.
 */
#include <imgui.h>
#include <imgui_stdlib.h>

#include "tools/studio/panels/Panels.h"

namespace studio {

void drawRenderPanel(PanelContext& c) {
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##render", &c.state.renderField);
    keepKeyboardAfterEnter(c);
    c.probe.lastItem("render-path");
    const RenderTask& task = c.actions.render();
    // Read once per frame, so both tests below work from the same state.
    const RenderTask::State state = task.state();
    if (state == RenderTask::State::Running) {
        const float p = task.progress();
        // A negative progress means no fraction is known: the bar stays empty and shows a word,
        // while a null text lets ImGui print the percentage. The width of -70 leaves 70 pixels on
        // the right for the button.
        ImGui::ProgressBar(p < 0 ? 0.0f : p, ImVec2(-70, 0), p < 0 ? "rendering" : nullptr);
        c.probe.lastItem("render-progress");
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) c.actions.cancelRender();
        c.probe.lastItem("render-cancel");
    } else {
        if (ImGui::Button("Render...")) c.actions.startRender();
        c.probe.lastItem("render-start");
        if (state != RenderTask::State::Idle) ImGui::TextWrapped("%s", task.message().c_str());
    }
}

}  // namespace studio
