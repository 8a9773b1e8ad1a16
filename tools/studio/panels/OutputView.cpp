/*
 * Draws the effect's newest output in a fixed window, either scaled to fit and centred or at full
 * size with scrolling, over an optional checkerboard. Without a texture it shows the plugin's
 * error or a placeholder, and a banner can go on top of either. The picture goes through ImGui's
 * draw list between two callbacks that switch the blending, so the order of those calls matters.
 */
#include <algorithm>
#include <cstdint>

#include "gl/GL.h"
#include "tools/studio/panels/Panels.h"

namespace studio {

namespace {

// Premultiplied pictures need their own blend factors; ImGui's are for straight alpha.
void premultipliedBlend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

}  // namespace

void drawOutputView(PanelContext& c, const ImVec2& pos, const ImVec2& size) {
    StudioState& s = c.state;
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    // ImGui takes the window padding at Begin, so the zero has to hold only across that call.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("View", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     (s.fitView ? 0 : ImGuiWindowFlags_HorizontalScrollbar));
    ImGui::PopStyleVar();
    const int w = c.output.width, h = c.output.height;
    if (c.output.texture && w > 0 && h > 0) {
        float scale = 1.0f;
        // The smaller ratio keeps the whole picture visible: 1920x1080 in a 960x600 view gives
        // min(0.5, 0.556) = 0.5, shown as 960x540 with 30 pixels free above and below.
        if (s.fitView) scale = std::min(size.x / static_cast<float>(w), size.y / static_cast<float>(h));
        const ImVec2 shown(w * scale, h * scale);
        ImVec2 origin = ImGui::GetCursorScreenPos();
        if (s.fitView) origin = ImVec2(pos.x + (size.x - shown.x) * 0.5f, pos.y + (size.y - shown.y) * 0.5f);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 end(origin.x + shown.x, origin.y + shown.y);
        if (s.checkerboard) {
            // One quad over a repeating 2x2 texture: thousands of little squares cost llvmpipe
            // more than the effect itself.
            const float cells = 16.0f * 2.0f;
            // Texture coordinates past 1 repeat the texture, here every 32 pixels: a picture shown
            // 320 wide ends at u = 10.
            draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(c.checkerTexture)), origin, end,
                           ImVec2(0, 0), ImVec2(shown.x / cells, shown.y / cells));
        }
        // Callbacks run when the draw list is rendered, not at this point, so the blend change
        // covers just the image queued after it; the reset then restores ImGui's own state.
        draw->AddCallback(premultipliedBlend, nullptr);
        // GL rows run bottom-up: flip while drawing.
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(c.output.texture)), origin, end,
                       ImVec2(0, 1), ImVec2(1, 0));
        draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        // Draw-list images take no layout space; the dummy gives the window the content size its
        // scrollbars need.
        if (!s.fitView) ImGui::Dummy(shown);
        c.probe.rect("view", origin.x, origin.y, end.x, end.y);
    } else {
        ImGui::SetCursorPos(ImVec2(20, 20));
        ImGui::TextWrapped("%s", s.pluginError.empty() ? "No picture yet." : s.pluginError.c_str());
    }
    if (!s.banner.empty() && !s.fullscreen) {
        ImGui::SetCursorPos(ImVec2(8, 8));
        const ImVec4 colour = s.bannerIsError ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f) : ImVec4(0.75f, 0.9f, 1.0f, 1.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::PushTextWrapPos(size.x - 40);
        ImGui::TextUnformatted(s.banner.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        c.probe.lastItem("banner");
        ImGui::SameLine();
        if (ImGui::SmallButton("x")) c.actions.clearBanner();
    }
    ImGui::End();
}

}  // namespace studio
