/*
 * Scans the sequencer's input ports and gives each accepted one its own RtMidiIn, whose callback
 * decodes messages and pushes them to the queue. open can be called repeatedly: names in ports_
 * and failed_ are passed over, and the told flags keep a standing condition from being reported
 * again. The callbacks hold a plain pointer to this object, so the destructor cancels them before
 * the members are destroyed.
 */
#include "tools/studio/control/MidiInput.h"

#include <algorithm>

#include <RtMidi.h>
#include <unistd.h>

namespace studio::control {

namespace {

// The device ALSA's sequencer is reached through; without it RtMidi would fail (and ALSA print
// its own complaint to the terminal) on every attempt.
constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kClientName = "sentrylume-studio";

void onMidi(double, std::vector<unsigned char>* bytes, void* self) {
    if (bytes) static_cast<MidiInput*>(self)->received(*bytes);
}

// RtMidi's problems after opening (a port gone, a full buffer) are not worth a message each; the
// callback keeps them from reaching the terminal or throwing on RtMidi's thread.
void onMidiError(RtMidiError::Type, const std::string&, void*) {}

}  // namespace

struct MidiInput::Port {
    std::string name;
    std::unique_ptr<RtMidiIn> in;
};

MidiInput::MidiInput(MessageQueue& queue) : queue_(queue) {}

MidiInput::~MidiInput() {
    for (auto& port : ports_)
        if (port->in) port->in->cancelCallback();
}

// access gives 0 only if the device exists and this process may both read and write it, so missing
// permission counts as no sequencer too.
bool MidiInput::sequencerPresent() { return ::access(kSequencerDevice, R_OK | W_OK) == 0; }

std::vector<std::string> MidiInput::open(const std::string& portFilter) {
    std::vector<std::string> told;
    if (!sequencerPresent()) {
        if (!toldMissing_)
            told.push_back(std::string("MIDI: no ALSA sequencer (") + kSequencerDevice + "), MIDI control is off");
        toldMissing_ = true;
        return told;
    }
    try {
        // Kept across calls, so later scans reuse one client. If construction throws, scanner_
        // stays null and the next call tries again.
        if (!scanner_) {
            scanner_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
            scanner_->setErrorCallback(onMidiError, nullptr);
        }
        const unsigned count = scanner_->getPortCount();
        bool matched = false;
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = scanner_->getPortName(i);
            if (name.empty() || (!portFilter.empty() && name.find(portFilter) == std::string::npos)) continue;
            matched = true;
            // A port is recognised by name, not by the index i, which can shift between scans as
            // devices come and go.
            bool already = std::find(failed_.begin(), failed_.end(), name) != failed_.end();
            for (const auto& port : ports_) already = already || port->name == name;
            if (already) continue;
            auto port = std::make_unique<Port>();
            port->name = name;
            try {
                port->in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
                port->in->setErrorCallback(onMidiError, nullptr);
                // The callback goes in before the port opens: messages arriving without one would
                // land in RtMidi's internal queue, which nothing here reads.
                port->in->setCallback(onMidi, this);
                port->in->openPort(i, "control in");
            } catch (const RtMidiError& e) {
                told.push_back("MIDI: cannot open " + name + ": " + e.getMessage());
                failed_.push_back(name);
                continue;
            }
            // With an error callback installed RtMidi reports through it instead of throwing, so a
            // failed open can return normally and has to be checked for here.
            if (!port->in->isPortOpen()) {
                told.push_back("MIDI: cannot open " + name);
                failed_.push_back(name);
                continue;
            }
            told.push_back("MIDI: listening to " + name);
            ports_.push_back(std::move(port));
        }
        if (!matched && !portFilter.empty() && !toldNoMatch_)
            told.push_back("MIDI: no input port matches \"" + portFilter + "\" yet");
        toldNoMatch_ = toldNoMatch_ || !matched;
    } catch (const RtMidiError& e) {
        if (!toldMissing_)
            told.push_back("MIDI: the ALSA sequencer did not answer (" + e.getMessage() + "), MIDI control is off");
        toldMissing_ = true;
    }
    return told;
}

std::vector<std::string> MidiInput::openPorts() const {
    std::vector<std::string> names;
    for (const auto& port : ports_) names.push_back(port->name);
    return names;
}

void MidiInput::received(const std::vector<unsigned char>& bytes) {
    // Kinds that decodeMidi rejects end here and take no queue space. The bytes B0 14 7F become CC
    // 20 on channel 1 at 127 / 127 = 1.0.
    if (std::optional<Message> m = decodeMidi(bytes)) queue_.push(std::move(*m));
}

}  // namespace studio::control
