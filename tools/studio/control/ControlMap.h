// The mapping table from controller messages to effect parameters, with learn: arm a parameter,
// and the next message's control drives it from then on. Runs on the window thread only: it
// changes the parameter model and returns the changes to send, as the panel's own widgets do.
//
// How a message moves a parameter:
//   Position (CC, OSC float)   slider/integer: along the range; toggle: on from the middle up;
//                              option: the range cut into one step per option; event: fires
//                              from the middle up
//   Units (OSC int)            slider/integer: that value; toggle: on unless 0; option: that
//                              option's index; event: fires unless 0
//   Press (note on, key)       toggle: flips; option: the next one, round; event: fires;
//                              slider/integer: jumps between its two ends
//   Release                    nothing
// Positions and values outside the range are clamped; a value that is not a number is ignored.
// Colour and text parameters are not mappable. A parameter has at most one control; one control
// may drive several parameters.
#pragma once
#include <string>
#include <vector>

#include "tools/studio/ParamModel.h"
#include "tools/studio/control/ControlMessage.h"

namespace studio::control {

struct Mapping {
    Source source;
    std::string param;  // the control's parameter name, stable across effect builds and presets
};

// What one message did.
struct Outcome {
    enum class What {
        Ignored,    // moved nothing: no mapping for its control, a release, not a number
        Applied,    // moved the mapped parameters; changes says how
        Learned,    // mapped the armed parameter to its control
        Cancelled,  // Escape while learning
    };
    What what = What::Ignored;
    std::vector<ParamValue> changes;
};

class ControlMap {
public:
    // Whether a control can be mapped at all; why not in `why` when it cannot.
    static bool mappable(const Control& control, std::string* why = nullptr);

    // Arms learning for a parameter (replacing any parameter armed before); false when the
    // control is not mappable.
    bool arm(const Control& control, std::string* why = nullptr);
    void cancel() { armed_.clear(); }
    // The parameter waiting for a control; empty when not learning.
    const std::string& armed() const { return armed_; }

    Outcome handle(const Message& message, ParamModel& model);

    // Drops a parameter's mapping; false when it had none.
    bool forget(const std::string& param);
    void clear() { mappings_.clear(); }
    const std::vector<Mapping>& mappings() const { return mappings_; }
    // The mapping of one parameter, or nullptr.
    const Mapping* find(const std::string& param) const;

    // The mappings as the preset file's JSON array; empty when there are none, so presets without
    // mappings stay as they were.
    std::string toJson() const;
    // Replaces the mappings with a preset's array. An entry that cannot be used (not an object, no
    // or an unknown or unmappable parameter, no or two controls, a number out of range) is listed
    // in the returned problems and the rest are loaded; text that is no array at all loads nothing.
    std::vector<std::string> loadJson(const std::string& text, const ParamModel& model);

private:
    void map(const Source& source, const std::string& param);

    std::vector<Mapping> mappings_;
    std::string armed_;
};

}  // namespace studio::control
