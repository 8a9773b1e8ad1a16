#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "tools/studio/panels/Panels.h"

namespace studio {

namespace {

// Plugin text shown through a widget's format argument: every '%' doubled so it is printed, never
// interpreted.
std::string literalFormat(const std::string& text) {
    std::string out;
    for (char ch : text) {
        out += ch;
        if (ch == '%') out += '%';
    }
    return out;
}

void drawControl(PanelContext& ctx, const Control& c) {
    ParamModel& model = ctx.preview.model();
    ImGui::PushID(static_cast<int>(c.index[0]));
    std::vector<ParamChange> changes;
    const float labelWidth = 120.0f;
    const float resetWidth = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(c.name.c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c.name.c_str());
    ImGui::SameLine(labelWidth);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - resetWidth);
    const std::string shown = literalFormat(ctx.preview.display(c.index[0]));
    switch (c.kind) {
        case ControlKind::Slider: {
            float v = model.value(c.index[0]);
            if (ImGui::SliderFloat("##v", &v, c.minValue, c.maxValue, shown.c_str(), ImGuiSliderFlags_NoRoundToFormat))
                changes.push_back(model.set(c.index[0], v));
            break;
        }
        case ControlKind::Integer: {
            int v = static_cast<int>(std::lround(model.value(c.index[0])));
            if (ImGui::SliderInt("##v", &v, static_cast<int>(c.minValue), static_cast<int>(c.maxValue), shown.c_str()))
                changes.push_back(model.set(c.index[0], static_cast<float>(v)));
            break;
        }
        case ControlKind::Toggle: {
            bool v = model.value(c.index[0]) > 0.5f;
            if (ImGui::Checkbox("##v", &v)) changes.push_back(model.set(c.index[0], v ? 1.0f : 0.0f));
            break;
        }
        case ControlKind::Option: {
            const std::string current = model.optionLabel(c);
            if (ImGui::BeginCombo("##v", current.empty() ? shown.c_str() : current.c_str())) {
                for (const std::string& label : c.labels)
                    if (ImGui::Selectable(label.c_str(), label == current)) model.setOption(c, label, changes);
                ImGui::EndCombo();
            }
            break;
        }
        case ControlKind::Tristate: {
            const std::string current = model.optionLabel(c);
            for (std::size_t i = 0; i < c.labels.size(); ++i) {
                if (i) ImGui::SameLine();
                if (ImGui::RadioButton(c.labels[i].c_str(), current == c.labels[i]))
                    model.setOption(c, c.labels[i], changes);
                ctx.probe.lastItem("param " + c.name + " " + c.labels[i]);
            }
            break;
        }
        case ControlKind::Colour: {
            float rgb[3] = {model.value(c.index[0]), model.value(c.index[1]), model.value(c.index[2])};
            if (ImGui::ColorEdit3("##v", rgb, ImGuiColorEditFlags_Float))
                for (int k = 0; k < 3; ++k) changes.push_back(model.set(c.index[k], std::clamp(rgb[k], 0.0f, 1.0f)));
            break;
        }
        case ControlKind::Text: {
            std::string text = model.text(c.index[0]);
            if (ImGui::InputText("##v", &text)) changes.push_back(model.setText(c.index[0], text));
            break;
        }
        case ControlKind::Event:
            if (ImGui::Button("Trigger")) {
                // An event fires on the change to 1 and is ready again at 0.
                changes.push_back(model.set(c.index[0], 1.0f));
                changes.push_back(model.set(c.index[0], 0.0f));
            }
            break;
    }
    if (c.kind != ControlKind::Tristate) ctx.probe.lastItem("param " + c.name);
    if (c.kind != ControlKind::Event) {
        ImGui::SameLine();
        if (ImGui::Button("R", ImVec2(ImGui::GetFrameHeight(), 0))) {
            std::vector<ParamChange> reset = model.reset(c);
            changes.insert(changes.end(), reset.begin(), reset.end());
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reset to the default");
    }
    ctx.actions.send(changes);
    ImGui::PopID();
}

}  // namespace

void drawParameterPanel(PanelContext& c) {
    ImGui::Begin("Parameters", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (!c.preview.loaded()) {
        ImGui::TextWrapped("No effect loaded.");
        ImGui::End();
        return;
    }
    ParamModel& model = c.preview.model();
    if (ImGui::Button("Reset all")) c.actions.send(model.resetAll());
    c.probe.lastItem("reset-all");
    for (std::size_t g = 0; g < model.groups().size(); ++g) {
        const ControlGroup& group = model.groups()[g];
        const std::string title = group.name.empty() ? std::string("Other") : group.name;
        ImGui::PushID(static_cast<int>(g));
        const bool open = ImGui::CollapsingHeader(title.c_str(), g == 0 ? ImGuiTreeNodeFlags_DefaultOpen : 0);
        c.probe.lastItem("group " + title);
        if (open)
            for (std::size_t i : group.controls) drawControl(c, model.controls()[i]);
        ImGui::PopID();
    }
    ImGui::End();
}

}  // namespace studio
