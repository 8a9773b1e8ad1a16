/*
 * Routes controller messages (MIDI, OSC, keys) to effect parameters. ControlMap::handle has two
 * modes. While a parameter is armed, the next usable message becomes its mapping; otherwise the
 * message goes through each mapping with the same source, and move() works out the new value from
 * the parameter's kind. A parameter has at most one mapping, but one source may drive several
 * parameters. toJson and loadJson carry the mappings through presets, and loading applies the same
 * mappable() rule as arming.
 */
#include "tools/studio/control/ControlMap.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace studio::control {

namespace {

// The preset file's field names for one mapping.
constexpr const char* kParam = "param";
constexpr const char* kCc = "cc";
constexpr const char* kNote = "note";
constexpr const char* kChannel = "channel";
constexpr const char* kOsc = "osc";
constexpr const char* kKey = "key";

// Channels are counted from 1 to 16 here, while controller and note numbers run from 0 to 127.
constexpr int kMidiChannels = 16;
constexpr int kMidiDataMax = 127;

// The match is exact. A value that equals no label's value gives -1, which a press then turns into
// the first option.
int optionIndex(const Control& c, const ParamModel& model) {
    const float v = model.value(c.index[0]);
    for (std::size_t i = 0; i < c.labelValues.size(); ++i)
        if (c.labelValues[i] == v) return static_cast<int>(i);
    return -1;
}

// Out-of-range indexes land on the first or last option. There must be at least one label, or the
// clamp's upper bound would fall below its lower one; move() checks that first.
ParamValue setOption(const Control& c, ParamModel& model, long long index) {
    const long long last = static_cast<long long>(c.labelValues.size()) - 1;
    return model.set(c.index[0], c.labelValues[static_cast<std::size_t>(std::clamp(index, 0LL, last))]);
}

// Where the message puts one parameter; nothing for a release.
std::vector<ParamValue> move(const Control& c, const Message& m, ParamModel& model) {
    const unsigned index = c.index[0];
    const bool option = c.kind == ControlKind::Option || c.kind == ControlKind::Tristate;
    if (option && c.labelValues.empty()) return {};
    switch (m.action) {
        case Action::Release:
            return {};
        case Action::Press:
            switch (c.kind) {
                case ControlKind::Toggle:
                    return {model.set(index, model.value(index) > 0.5f ? 0.0f : 1.0f)};
                case ControlKind::Event:
                    return model.trigger(c);
                case ControlKind::Option:
                case ControlKind::Tristate: {
                    // Steps forward and wraps: with three options, index 2 goes to (2 + 1) % 3 =
                    // 0, and an unmatched value (-1) also goes to 0.
                    const int next = (optionIndex(c, model) + 1) % static_cast<int>(c.labelValues.size());
                    return {setOption(c, model, next)};
                }
                default: {
                    // A press flips a ranged parameter between its ends, picking the one across
                    // the midpoint. For a range of 0 to 10, a value of 4 jumps to 10, and 5 or
                    // more drops to 0.
                    const bool high = model.value(index) >= (c.minValue + c.maxValue) * 0.5f;
                    return {model.set(index, high ? c.minValue : c.maxValue)};
                }
            }
        case Action::Position:
        case Action::Units:
            break;
    }
    // A NaN would pass through the clamps below and reach the integer conversions. Presses and
    // releases don't use the value, so they are dealt with before this test.
    if (!std::isfinite(m.value)) return {};
    if (m.action == Action::Position) {
        const double p = std::clamp(m.value, 0.0, 1.0);
        switch (c.kind) {
            case ControlKind::Toggle:
                return {model.set(index, p >= 0.5 ? 1.0f : 0.0f)};
            case ControlKind::Event:
                return p >= 0.5 ? model.trigger(c) : std::vector<ParamValue>{};
            case ControlKind::Option:
            case ControlKind::Tristate: {
                const auto n = static_cast<long long>(c.labelValues.size());
                // Splits the travel into equal bands, one per option. With four options, 0.25
                // gives index 1 and 0.5 gives 2; the full position 1.0 gives 4, which the min
                // brings back to 3.
                return {setOption(c, model, std::min(n - 1, static_cast<long long>(p * static_cast<double>(n))))};
            }
            case ControlKind::Integer:
                // Scaled first, then rounded to a whole number: for 1 to 5, position 0.4 gives 2.6
                // and so 3.
                return {model.set(index, static_cast<float>(std::round(c.minValue + p * (c.maxValue - c.minValue))))};
            default:
                return {model.set(index, static_cast<float>(c.minValue + p * (c.maxValue - c.minValue)))};
        }
    }
    // Units: the parameter's own numbers.
    switch (c.kind) {
        case ControlKind::Toggle:
            return {model.set(index, m.value != 0.0 ? 1.0f : 0.0f)};
        case ControlKind::Event:
            return m.value != 0.0 ? model.trigger(c) : std::vector<ParamValue>{};
        case ControlKind::Option:
        case ControlKind::Tristate:
            // For options the number is an index into the labels, not a label's value. The clamp
            // keeps llround within range, and setOption then limits the index to the labels: with
            // three options, 7 selects index 2.
            return {setOption(c, model, std::llround(std::clamp(m.value, -1.0, 1e9)))};
        case ControlKind::Integer:
            return {
                model.set(index, static_cast<float>(std::round(std::clamp<double>(m.value, c.minValue, c.maxValue))))};
        default:
            return {model.set(index, static_cast<float>(std::clamp<double>(m.value, c.minValue, c.maxValue)))};
    }
}

// Reads one preset entry; false with the reason when it cannot be used.
bool readEntry(const nlohmann::json& entry, const ParamModel& model, Mapping& out, std::string& why) {
    if (!entry.is_object()) {
        why = "expected an object";
        return false;
    }
    const auto param = entry.find(kParam);
    if (param == entry.end() || !param->is_string()) {
        why = std::string("expected \"") + kParam + "\": a parameter name";
        return false;
    }
    out.param = param->get<std::string>();
    const Control* control = model.find(out.param);
    if (!control) {
        why = "unknown parameter \"" + out.param + "\"";
        return false;
    }
    std::string notMappable;
    if (!ControlMap::mappable(*control, &notMappable)) {
        why = notMappable;
        return false;
    }
    int sources = 0;
    // An entry with no source, or with two, is refused rather than letting one key silently win.
    for (const char* key : {kCc, kNote, kOsc, kKey}) sources += entry.contains(key) ? 1 : 0;
    if (sources != 1) {
        why = std::string("expected exactly one of \"") + kCc + "\", \"" + kNote + "\", \"" + kOsc + "\", \"" + kKey +
              "\"";
        return false;
    }
    auto wholeIn = [&entry, &why](const char* key, int low, int high, int& value) {
        const auto it = entry.find(key);
        // The bounds are compared on the JSON number itself, before it is narrowed to int, so an
        // oversized number cannot wrap into range. A string "7" or a 7.0 is refused as well.
        if (it == entry.end() || !it->is_number_integer() || *it < low || *it > high) {
            why = std::string("expected \"") + key + "\": a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high);
            return false;
        }
        value = it->get<int>();
        return true;
    };
    if (entry.contains(kCc) || entry.contains(kNote)) {
        const bool cc = entry.contains(kCc);
        int number = 0, channel = 0;
        // The channel is required; there is no default for an entry that lacks it.
        if (!wholeIn(cc ? kCc : kNote, 0, kMidiDataMax, number) || !wholeIn(kChannel, 1, kMidiChannels, channel))
            return false;
        out.source = cc ? Source::cc(channel, number) : Source::note(channel, number);
        return true;
    }
    if (entry.contains(kOsc)) {
        const auto& address = entry[kOsc];
        if (!address.is_string() || address.get<std::string>().empty() || address.get<std::string>()[0] != '/') {
            why = std::string("expected \"") + kOsc + "\": an address starting with /";
            return false;
        }
        out.source = Source::osc(address.get<std::string>());
        return true;
    }
    const auto& key = entry[kKey];
    // Escape is reserved for cancelling a learn in handle(), so it cannot be mapped from a preset
    // either.
    if (!key.is_number_integer() || key.get<long long>() <= 0 || key.get<long long>() == kKeyEscape ||
        key.get<long long>() > 0xFFFF) {
        why = std::string("expected \"") + kKey + "\": a key code other than Escape";
        return false;
    }
    out.source = Source::key(key.get<int>());
    return true;
}

}  // namespace

// `why` may be null when the caller needs only the answer.
bool ControlMap::mappable(const Control& control, std::string* why) {
    if (control.kind != ControlKind::Colour && control.kind != ControlKind::Text) return true;
    if (why)
        *why = "\"" + control.name + "\" is a " + (control.kind == ControlKind::Colour ? "colour" : "text") +
               " parameter, which a controller cannot set";
    return false;
}

// An existing mapping of this parameter stays in force until a new source is learned, so
// cancelling loses nothing. A refusal leaves any earlier armed parameter armed.
bool ControlMap::arm(const Control& control, std::string* why) {
    if (!mappable(control, why)) return false;
    armed_ = control.name;
    return true;
}

Outcome ControlMap::handle(const Message& message, ParamModel& model) {
    Outcome out;
    if (!armed_.empty()) {
        // While armed, Escape is never learned. Its press cancels; its release is swallowed and
        // leaves the parameter armed.
        if (message.source.kind == SourceKind::Key && message.source.number == kKeyEscape) {
            if (message.action == Action::Press) {
                armed_.clear();
                out.what = Outcome::What::Cancelled;
            }
            return out;
        }
        // The release that follows a learned press is not a control of its own.
        if (message.action == Action::Release) return out;
        // The learned message only makes the mapping and does not move the parameter. map() takes
        // the name by reference, so armed_ must be cleared afterwards.
        map(message.source, armed_);
        armed_.clear();
        out.what = Outcome::What::Learned;
        return out;
    }
    // There is no early exit, so one knob moves every parameter mapped to it, and the changes are
    // gathered in mapping order.
    for (const Mapping& m : mappings_) {
        if (m.source != message.source) continue;
        const Control* control = model.find(m.param);
        // A mapping whose parameter the model lacks is skipped but kept.
        if (!control) continue;
        std::vector<ParamValue> changes = move(*control, message, model);
        out.changes.insert(out.changes.end(), changes.begin(), changes.end());
    }
    // A matched message that moves nothing, such as a release, is not reported as applied.
    if (!out.changes.empty()) out.what = Outcome::What::Applied;
    return out;
}

void ControlMap::map(const Source& source, const std::string& param) {
    // Removing the old mapping first keeps the rule of one source per parameter. The new one goes
    // to the end of the list.
    forget(param);
    mappings_.push_back(Mapping{source, param});
}

bool ControlMap::forget(const std::string& param) {
    const auto it =
        std::find_if(mappings_.begin(), mappings_.end(), [&](const Mapping& m) { return m.param == param; });
    if (it == mappings_.end()) return false;
    mappings_.erase(it);
    return true;
}

// The result points into mappings_, so use it before the mappings next change.
const Mapping* ControlMap::find(const std::string& param) const {
    for (const Mapping& m : mappings_)
        if (m.param == param) return &m;
    return nullptr;
}

std::string ControlMap::toJson() const {
    // No mappings give an empty string, not "[]". loadJson reports an empty string as a problem,
    // so a caller should leave it out.
    if (mappings_.empty()) return {};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Mapping& m : mappings_) {
        nlohmann::ordered_json entry;
        entry[kParam] = m.param;
        switch (m.source.kind) {
            case SourceKind::MidiCc:
            case SourceKind::MidiNote:
                entry[m.source.kind == SourceKind::MidiCc ? kCc : kNote] = m.source.number;
                entry[kChannel] = m.source.channel;
                break;
            case SourceKind::Osc:
                entry[kOsc] = m.source.address;
                break;
            case SourceKind::Key:
                entry[kKey] = m.source.number;
                break;
        }
        list.push_back(std::move(entry));
    }
    return list.dump();
}

std::vector<std::string> ControlMap::loadJson(const std::string& text, const ParamModel& model) {
    std::vector<std::string> problems;
    // With exceptions off, malformed text yields a discarded value, which fails the array test
    // below like any other non-list.
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) {
        problems.push_back("controls: expected a list of mappings");
        return problems;
    }
    // Reached only once the text is known to be a list, so unreadable input leaves the current
    // mappings and any pending learn alone.
    mappings_.clear();
    armed_.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Mapping m;
        std::string why;
        // A bad entry is reported, counting from 1, and the rest still load. If two entries name
        // the same parameter, the later one replaces the earlier through map().
        if (readEntry(list[i], model, m, why))
            map(m.source, m.param);
        else
            problems.push_back("controls entry " + std::to_string(i + 1) + ": " + why);
    }
    return problems;
}

}  // namespace studio::control
