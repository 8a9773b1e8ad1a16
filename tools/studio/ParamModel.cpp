/*
 * Turns a plugin's flat parameter list into grouped controls and keeps the current values. Values
 * and texts sit in arrays addressed by parameter index, and controls refer to them by index, so a
 * colour is one control over three separate values. Methods that edit update these arrays and
 * return the matching changes; nothing is sent from here, so the caller has to pass them on.
 * Presets go out as name and text pairs and come back through the render tool's resolver, which
 * works on the stored catalogue.
 */
#include "tools/studio/ParamModel.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace studio {

namespace {

// Order and case count: "On", "Off", "Auto" stays an ordinary option.
bool isTristate(const std::vector<std::string>& labels) {
    return labels.size() == 3 && labels[0] == "Auto" && labels[1] == "On" && labels[2] == "Off";
}

ParamValue floatChange(unsigned index, float value) {
    ParamValue c;
    c.index = static_cast<int>(index);
    c.value = value;
    return c;
}

}  // namespace

std::string exactNumber(float value) {
    // Nine significant digits always read back as the same float.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    // Prefer the shortest spelling that still reads back exactly ("0.45", not "0.449999988").
    for (int digits = 1; digits < 9; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(shorter, nullptr) == value) return shorter;
    }
    return text;
}

ParamModel ParamModel::fromParams(const std::vector<ParamDesc>& params) {
    ParamModel model;
    model.catalog_ = params;
    unsigned count = 0;
    // Sized by the highest index, not by the number of parameters: indices 0, 2 and 5 give six
    // slots, and the unused ones hold 0 and an empty text.
    for (const ParamDesc& m : params) count = std::max(count, static_cast<unsigned>(m.index) + 1);
    model.values_.assign(count, 0.0f);
    model.texts_.assign(count, std::string());

    // The reference returned here is valid only until another group is added, so it is used at
    // once and not kept.
    auto groupOf = [&model](const std::string& name) -> ControlGroup& {
        for (ControlGroup& g : model.groups_)
            if (g.name == name) return g;
        model.groups_.push_back(ControlGroup{name, {}});
        return model.groups_.back();
    };

    for (std::size_t i = 0; i < params.size(); ++i) {
        const ParamDesc& m = params[i];
        const unsigned index = static_cast<unsigned>(m.index);
        model.values_[index] = m.defaultValue;
        model.texts_[index] = m.defaultText;

        Control c;
        c.name = m.name;
        c.group = m.group;
        c.index[0] = index;
        c.minValue = m.minValue;
        c.maxValue = m.maxValue;
        c.defaults[0] = m.defaultValue;
        c.defaultText = m.defaultText;
        switch (m.ffglType) {
            case FF_TYPE_BOOLEAN:
                c.kind = ControlKind::Toggle;
                break;
            case FF_TYPE_EVENT:
                c.kind = ControlKind::Event;
                break;
            case FF_TYPE_INTEGER:
                c.kind = ControlKind::Integer;
                break;
            case FF_TYPE_TEXT:
            case FF_TYPE_FILE:
                c.kind = ControlKind::Text;
                break;
            case FF_TYPE_OPTION:
                c.kind = ControlKind::Option;
                c.labels = m.optionLabels;
                c.labelValues = m.optionValues;
                if (isTristate(c.labels)) c.kind = ControlKind::Tristate;
                break;
            case FF_TYPE_RED:
                // A colour is a red component directly followed by its green and blue ones; a
                // component on its own stays a plain 0..1 slider.
                if (i + 2 < params.size() && params[i + 1].ffglType == FF_TYPE_GREEN &&
                    params[i + 2].ffglType == FF_TYPE_BLUE) {
                    c.kind = ControlKind::Colour;
                    // The loop skips the green and blue entries, so their starting values must be
                    // stored here. Their indices come from their own descriptions and need not
                    // follow the red one's.
                    for (int k = 1; k < 3; ++k) {
                        const ParamDesc& part = params[i + static_cast<std::size_t>(k)];
                        c.index[k] = static_cast<unsigned>(part.index);
                        c.defaults[k] = part.defaultValue;
                        model.values_[c.index[k]] = part.defaultValue;
                    }
                    // Together with the loop's own step this lands after blue: a red at position 4
                    // continues at 7.
                    i += 2;
                } else {
                    c.kind = ControlKind::Slider;
                }
                break;
            default:
                c.kind = ControlKind::Slider;
                break;
        }
        // The size before the push is the position the control is about to get, so this must come
        // before the next line, which also moves the group name away. Positions stay right when
        // the vector grows; pointers would not.
        groupOf(c.group).controls.push_back(model.controls_.size());
        model.controls_.push_back(std::move(c));
    }
    return model;
}

// When names repeat, the first control wins. The pointer is into this model and ends with it.
const Control* ParamModel::find(const std::string& name) const {
    for (const Control& c : controls_)
        if (c.name == name) return &c;
    return nullptr;
}

const std::string& ParamModel::text(unsigned index) const {
    // Static, so that an unknown index can also be answered with a reference.
    static const std::string empty;
    return index < texts_.size() ? texts_[index] : empty;
}

// The value is stored as given, without clamping to the control's range.
ParamValue ParamModel::set(unsigned index, float value) {
    if (index < values_.size()) values_[index] = value;
    return floatChange(index, value);
}

ParamValue ParamModel::setText(unsigned index, const std::string& text) {
    if (index < texts_.size()) texts_[index] = text;
    ParamValue c;
    c.index = static_cast<int>(index);
    c.isText = true;
    c.text = text;
    return c;
}

// Exact comparison works because setOption stores the element's own value. A value between two
// elements gives "", and when two elements share a value the first label is returned.
std::string ParamModel::optionLabel(const Control& control) const {
    const float v = value(control.index[0]);
    for (std::size_t i = 0; i < control.labels.size() && i < control.labelValues.size(); ++i)
        if (control.labelValues[i] == v) return control.labels[i];
    return {};
}

bool ParamModel::setOption(const Control& control, const std::string& label, std::vector<ParamValue>& out) {
    for (std::size_t i = 0; i < control.labels.size() && i < control.labelValues.size(); ++i)
        if (control.labels[i] == label) {
            // Appended, so a caller can gather several edits in one list; an unknown label leaves
            // the list as it was.
            out.push_back(set(control.index[0], control.labelValues[i]));
            return true;
        }
    return false;
}

std::vector<ParamValue> ParamModel::trigger(const Control& control) {
    // A braced list is evaluated left to right, so the 1 comes before the 0 and the stored value
    // ends at 0.
    return {set(control.index[0], 1.0f), set(control.index[0], 0.0f)};
}

// A colour gives three changes, another numeric control or a text gives one, and an event gives
// none, so resetting does not fire it.
std::vector<ParamValue> ParamModel::reset(const Control& control) {
    std::vector<ParamValue> out;
    if (control.kind == ControlKind::Text) {
        out.push_back(setText(control.index[0], control.defaultText));
    } else if (control.kind != ControlKind::Event) {
        for (int k = 0; k < control.components(); ++k) out.push_back(set(control.index[k], control.defaults[k]));
    }
    return out;
}

std::vector<ParamValue> ParamModel::resetAll() {
    std::vector<ParamValue> out;
    for (const Control& c : controls_) {
        std::vector<ParamValue> one = reset(c);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<ParamValue> ParamModel::allValues() const {
    std::vector<ParamValue> out;
    for (const Control& c : controls_) {
        // Events are left out so that a new instance is not triggered by being filled in. A
        // toggle, a colour and an event therefore give four changes.
        if (c.kind == ControlKind::Event) continue;
        if (c.kind == ControlKind::Text) {
            ParamValue t;
            t.index = static_cast<int>(c.index[0]);
            t.isText = true;
            t.text = text(c.index[0]);
            out.push_back(t);
            continue;
        }
        for (int k = 0; k < c.components(); ++k) out.push_back(floatChange(c.index[k], value(c.index[k])));
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> ParamModel::toAssignments() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Control& c : controls_) {
        const float v = value(c.index[0]);
        switch (c.kind) {
            case ControlKind::Event:
                break;
            case ControlKind::Text:
                out.emplace_back(c.name, text(c.index[0]));
                break;
            case ControlKind::Toggle:
                // Exactly 0.5 counts as Off.
                out.emplace_back(c.name, v > 0.5f ? "On" : "Off");
                break;
            case ControlKind::Integer:
                // Rounds to the nearest whole number, halves away from zero: 2.5 is saved as 3.
                out.emplace_back(c.name, std::to_string(std::lround(v)));
                break;
            case ControlKind::Option:
            case ControlKind::Tristate: {
                const std::string label = optionLabel(c);
                // A value that matches no element has no label to save, so the control is left out
                // of the preset.
                if (!label.empty()) out.emplace_back(c.name, label);
                break;
            }
            case ControlKind::Colour:
                // One line under the red component's name holds all three, for example "1,0.5,0".
                out.emplace_back(c.name, exactNumber(v) + "," + exactNumber(value(c.index[1])) + "," +
                                             exactNumber(value(c.index[2])));
                break;
            case ControlKind::Slider:
                out.emplace_back(c.name, exactNumber(v));
                break;
        }
    }
    return out;
}

PresetApplied ParamModel::applyAssignments(const std::vector<std::pair<std::string, std::string>>& lines) {
    PresetApplied applied;
    // Lines are applied in order, so a later line for the same parameter overrides an earlier one,
    // and both changes are listed.
    for (const auto& line : lines) {
        render::ResolveResult r = render::resolveAssignment(catalog_, line.first, line.second);
        if (!r.ok) {
            applied.problems.push_back(r.error);
            continue;
        }
        // One line can resolve to several values. Each is stored in the model as it is added, so
        // the panel already shows the preset before the caller sends the changes.
        for (const ParamValue& v : r.values) {
            const unsigned index = static_cast<unsigned>(v.index);
            applied.changes.push_back(v.isText ? setText(index, v.text) : set(index, v.value));
        }
    }
    return applied;
}

}  // namespace studio
