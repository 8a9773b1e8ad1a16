/*
 * Draws the effect's parameters by group, each row a label, a widget chosen by the control's kind
 * and, except for events, a reset button. Widgets change the preview's model at once and gather
 * the resulting changes, which go out in one send per row. A right-click menu starts learning or
 * drops a mapping. Values are read from the model again every frame, so a change made elsewhere
 * shows up here without any notification.
 */
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "tools/studio/StudioLayout.h"
#include "tools/studio/panels/Panels.h"

namespace studio {

namespace {

// Plugin text shown through a widget's format argument: every '%' doubled so it is printed, never
// interpreted.
std::string literalFormat(const std::string& text) {
    // The text 50% becomes 50%%, which the widget's formatting prints as 50% again.
    std::string out;
    for (char ch : text) {
        out += ch;
        if (ch == '%') out += '%';
    }
    return out;
}

// Right-click on a mappable parameter's row: learn a controller for it, or forget the one it has.
void drawLearnMenu(PanelContext& ctx, const Control& c, bool rowHovered) {
    // OpenPopup only marks the menu as open; BeginPopup draws it on this and later frames, when
    // the row need not be hovered any more. Both rely on the ID pushed by drawControl, which gives
    // each row a menu of its own.
    if (rowHovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopup("learn-menu");
    if (!ImGui::BeginPopup("learn-menu")) return;
    const bool learning = ctx.state.controls.armed() == c.name;
    if (ImGui::MenuItem(learning ? "Learning… (Escape cancels)" : "Learn", nullptr, false, !learning))
        ctx.actions.learn(c);
    ctx.probe.lastItem("menu learn");
    if (ImGui::MenuItem("Forget", nullptr, false, ctx.state.controls.find(c.name) != nullptr))
        ctx.actions.forget(c.name);
    ctx.probe.lastItem("menu forget");
    ImGui::EndPopup();
}

void drawControl(PanelContext& ctx, const Control& c) {
    ParamModel& model = ctx.preview.model();
    // The first parameter index tells the rows apart, as the widget, the reset button and the menu
    // use the same names in each.
    ImGui::PushID(static_cast<int>(c.index[0]));
    std::vector<ParamValue> changes;
    // The names get a column of their own; one too long for it is cut, and shown whole on hover.
    const ImGuiStyle& style = ImGui::GetStyle();
    // 36% of the free width, held between 80 and 140: 300 gives 108, while 500 would give 180 and
    // is cut to 140.
    const float labelWidth = std::clamp(ImGui::GetContentRegionAvail().x * 0.36f, 80.0f, 140.0f);
    // Room for the square R button and the gap before it, taken off the widget's width.
    const float resetWidth = ImGui::GetFrameHeight() + style.ItemSpacing.x;
    const float start = ImGui::GetCursorPosX();
    const control::ControlMap& controls = ctx.state.controls;
    const control::Mapping* mapping = controls.find(c.name);
    const bool learning = controls.armed() == c.name;
    ImGui::AlignTextToFramePadding();
    const std::string label = fitLabel(c.name, labelWidth - style.ItemSpacing.x,
                                       [](const std::string& t) { return ImGui::CalcTextSize(t.c_str()).x; });
    // A learning parameter's name lights up; a mapped one is marked and says its control.
    if (learning)
        ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.2f, 1.0f), "%s", label.c_str());
    else if (mapping)
        ImGui::TextColored(ImVec4(0.45f, 0.8f, 1.0f, 1.0f), "%s", label.c_str());
    else
        ImGui::TextUnformatted(label.c_str());
    bool rowHovered = ImGui::IsItemHovered();
    if (rowHovered) {
        if (learning)
            ImGui::SetTooltip("%s: waiting for a control (Escape cancels)", c.name.c_str());
        else if (mapping)
            ImGui::SetTooltip("%s: %s", c.name.c_str(), control::describe(mapping->source).c_str());
        else
            ImGui::SetTooltip("%s", c.name.c_str());
    }
    ImGui::SameLine(start + labelWidth);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - resetWidth);
    const std::string shown = literalFormat(ctx.preview.display(c.index[0]));
    switch (c.kind) {
        case ControlKind::Slider: {
            float v = model.value(c.index[0]);
            // The format is the effect's display text, with no number conversion in it;
            // NoRoundToFormat keeps ImGui from taking the value's precision from that text.
            if (ImGui::SliderFloat("##v", &v, c.minValue, c.maxValue, shown.c_str(), ImGuiSliderFlags_NoRoundToFormat))
                changes.push_back(model.set(c.index[0], v));
            break;
        }
        case ControlKind::Integer: {
            // Rounded rather than truncated, so a stored 2.9999 shows as 3 and not as 2.
            int v = static_cast<int>(std::lround(model.value(c.index[0])));
            if (ImGui::SliderInt("##v", &v, static_cast<int>(c.minValue), static_cast<int>(c.maxValue), shown.c_str()))
                changes.push_back(model.set(c.index[0], static_cast<float>(v)));
            break;
        }
        case ControlKind::Toggle: {
            // The model keeps a toggle as a float: above 0.5 is on, exactly 0.5 is off.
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
                // Each radio button is an item of its own, so hovering is gathered one by one; a
                // check after the loop would see only the last button.
                rowHovered = rowHovered || ImGui::IsItemHovered();
                ctx.probe.lastItem("param " + c.name + " " + c.labels[i]);
            }
            break;
        }
        case ControlKind::Colour: {
            float rgb[3] = {model.value(c.index[0]), model.value(c.index[1]), model.value(c.index[2])};
            // A colour is three separate parameters, and an edit to one channel sets all three.
            // Typed numbers can leave the range, hence the clamp.
            if (ImGui::ColorEdit3("##v", rgb, ImGuiColorEditFlags_Float))
                for (int k = 0; k < 3; ++k) changes.push_back(model.set(c.index[k], std::clamp(rgb[k], 0.0f, 1.0f)));
            break;
        }
        case ControlKind::Text: {
            std::string text = model.text(c.index[0]);
            if (ImGui::InputText("##v", &text)) changes.push_back(model.setText(c.index[0], text));
            keepKeyboardAfterEnter(ctx);
            break;
        }
        case ControlKind::Event:
            // Assigning the list loses nothing, as no earlier step of an Event row adds changes.
            if (ImGui::Button("Trigger")) changes = model.trigger(c);
            break;
    }
    // Done before the menu and the reset button, while the widget is still the item ImGui's hover
    // test refers to.
    if (c.kind != ControlKind::Tristate) {
        ctx.probe.lastItem("param " + c.name);
        rowHovered = rowHovered || ImGui::IsItemHovered();
    }
    // Called whether or not the row is hovered, since an open menu has to be drawn on every frame.
    // A control that cannot be mapped passes false, so its menu never opens.
    drawLearnMenu(ctx, c, rowHovered && control::ControlMap::mappable(c));
    if (c.kind != ControlKind::Event) {
        ImGui::SameLine();
        if (ImGui::Button("R", ImVec2(ImGui::GetFrameHeight(), 0))) {
            std::vector<ParamValue> reset = model.reset(c);
            // Appended, so that a change the widget made in the same frame is kept and the reset
            // comes after it.
            changes.insert(changes.end(), reset.begin(), reset.end());
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reset to the default");
    }
    // Reached for each drawn row on every frame, so the list is empty unless the user changed
    // something.
    ctx.actions.send(changes);
    ImGui::PopID();
}

}  // namespace

void drawParameterContents(PanelContext& c) {
    if (!c.preview.loaded()) {
        ImGui::TextWrapped("No effect loaded.");
        return;
    }
    ParamModel& model = c.preview.model();
    if (ImGui::Button("Reset all")) c.actions.send(model.resetAll());
    c.probe.lastItem("reset-all");
    for (std::size_t g = 0; g < model.groups().size(); ++g) {
        const ControlGroup& group = model.groups()[g];
        const std::string title = group.name.empty() ? std::string("Other") : group.name;
        // The index serves as the ID because titles can repeat: a nameless group and one called
        // Other would otherwise share a header's open state.
        ImGui::PushID(static_cast<int>(g));
        const bool open = ImGui::CollapsingHeader(title.c_str(), g == 0 ? ImGuiTreeNodeFlags_DefaultOpen : 0);
        c.probe.lastItem("group " + title);
        if (open)
            for (std::size_t i : group.controls) drawControl(c, model.controls()[i]);
        ImGui::PopID();
    }
}

}  // namespace studio
