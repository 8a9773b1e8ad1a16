// What a controller says, reduced to what the studio's mappings need: which physical control
// (a MIDI CC or note on a channel, an OSC address, a key) and what it did (moved to a position,
// sent a number in the parameter's own units, was pressed or released). MIDI and OSC arrive on
// their own threads; they only build these values and queue them.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace studio::control {

enum class SourceKind { MidiCc, MidiNote, Osc, Key };

// One physical control. Two messages come from the same control when their sources are equal.
struct Source {
    SourceKind kind = SourceKind::Key;
    int channel = 0;      // MIDI channel 1..16; 0 otherwise
    int number = 0;       // CC or note number 0..127, or the key code
    std::string address;  // OSC address; empty otherwise

    static Source cc(int channel, int number) { return {SourceKind::MidiCc, channel, number, {}}; }
    static Source note(int channel, int number) { return {SourceKind::MidiNote, channel, number, {}}; }
    static Source osc(std::string address) { return {SourceKind::Osc, 0, 0, std::move(address)}; }
    static Source key(int code) { return {SourceKind::Key, 0, code, {}}; }

    bool operator==(const Source& o) const {
        return kind == o.kind && channel == o.channel && number == o.number && address == o.address;
    }
    bool operator!=(const Source& o) const { return !(*this == o); }
};

// The key codes are GLFW's, so the window passes its own codes through unchanged; Escape is the
// one key the mappings themselves know about: it cancels learning and is never learned.
constexpr int kKeyEscape = 256;

enum class Action {
    Position,  // a place along the parameter's range, 0..1 (a CC level / 127, an OSC float)
    Units,     // a number in the parameter's own units (an OSC int: an option's index, 0/1 ...)
    Press,     // a button went down (note on, key press, an OSC message without arguments)
    Release,   // a button came up (note off, key release)
};

struct Message {
    Source source;
    Action action = Action::Press;
    double value = 0.0;  // for Position and Units
};

// A complete MIDI message as the sequencer delivers it (status byte first); nothing for the kinds
// a mapping cannot use (clock, program change, pitch bend, system exclusive ...).
std::optional<Message> decodeMidi(const std::vector<unsigned char>& bytes);

// How the panel names a control: "CC 20 ch 1", "Note 60 ch 10", "OSC /fx/look", "Key K".
std::string describe(const Source& source);

}  // namespace studio::control
