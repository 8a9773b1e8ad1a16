// The parameter panel's model, built only from what a plugin answers through plugMain: one
// control per parameter (three colour components make one colour control), grouped the way the
// plugin groups them, with the values the studio last sent. No GL and no ImGui here, so the
// mapping to and from preset files can be tested on its own.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tools/host/ParamDesc.h"
#include "tools/render/ParamCatalog.h"

namespace studio {

enum class ControlKind {
    Slider,    // float with a range
    Integer,   // whole numbers in a range
    Toggle,    // boolean
    Option,    // one label of several
    Tristate,  // an option whose labels are exactly "Auto", "On", "Off"
    Colour,    // three consecutive red, green, blue components
    Text,
    Event,  // a trigger: nothing to keep, nothing to save
};

struct Control {
    ControlKind kind = ControlKind::Slider;
    std::string name;               // the parameter's name (the red component's for a colour)
    std::string group;              // empty when the plugin gives none
    unsigned index[3] = {0, 0, 0};  // parameter indices; only a colour uses all three
    float minValue = 0.0f, maxValue = 1.0f;
    float defaults[3] = {0.0f, 0.0f, 0.0f};
    std::string defaultText;
    std::vector<std::string> labels;  // option element names
    std::vector<float> labelValues;   // option element values
    int components() const { return kind == ControlKind::Colour ? 3 : 1; }
};

struct ControlGroup {
    std::string name;
    std::vector<std::size_t> controls;  // indices into ParamModel::controls()
};

using ffglhost::ParamDesc;
using ffglhost::ParamValue;

// What applying a preset did: the values to send and every line that could not be used.
struct PresetApplied {
    std::vector<ParamValue> changes;
    std::vector<std::string> problems;
};

class ParamModel {
public:
    // Controls in the plugin's parameter order; groups in the order they first appear.
    static ParamModel fromParams(const std::vector<ParamDesc>& params);

    const std::vector<Control>& controls() const { return controls_; }
    const std::vector<ControlGroup>& groups() const { return groups_; }
    // The control with this parameter name, or nullptr.
    const Control* find(const std::string& name) const;
    std::size_t paramCount() const { return values_.size(); }

    // Values by parameter index, as last sent (defaults at the start).
    float value(unsigned index) const { return index < values_.size() ? values_[index] : 0.0f; }
    const std::string& text(unsigned index) const;
    // Records a value; returns the change to send (nothing to send for an unknown index).
    ParamValue set(unsigned index, float value);
    ParamValue setText(unsigned index, const std::string& text);
    // The option label of an option control's current value ("" when none matches).
    std::string optionLabel(const Control& control) const;
    // Sets an option control to the element with this label; false when the label is unknown.
    bool setOption(const Control& control, const std::string& label, std::vector<ParamValue>& out);

    // Fires an event control: the change to 1 fires it, the change back to 0 makes it ready again.
    std::vector<ParamValue> trigger(const Control& control);

    // Back to the plugin's defaults: one control, or all of them.
    std::vector<ParamValue> reset(const Control& control);
    std::vector<ParamValue> resetAll();
    // Every current value, for a fresh plugin instance.
    std::vector<ParamValue> allValues() const;

    // The preset file's lines: every control's current value as the render tool reads it
    // (option labels, On/Off, numbers that read back to the same float, "r,g,b" for colours).
    std::vector<std::pair<std::string, std::string>> toAssignments() const;
    // Applies a preset's lines: each one resolved the way the render tool resolves it; a line
    // that does not resolve (an unknown name, label or value) is listed and the rest applied.
    PresetApplied applyAssignments(const std::vector<std::pair<std::string, std::string>>& lines);

    // The parameters as the effect describes them (the render tool's catalogue).
    const std::vector<ParamDesc>& catalog() const { return catalog_; }

private:
    std::vector<Control> controls_;
    std::vector<ControlGroup> groups_;
    std::vector<float> values_;
    std::vector<std::string> texts_;
    std::vector<ParamDesc> catalog_;
};

// The text that reads back as exactly this float.
std::string exactNumber(float value);

}  // namespace studio
