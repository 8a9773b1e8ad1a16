// MIDI control through ALSA's sequencer (RtMidi): every input port, or the ones whose name holds
// a given text, each delivering its CC and note messages to the queue from RtMidi's own thread.
// A machine without a sequencer (no sound card, a container) has no MIDI control, which is said
// once and is not an error.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tools/studio/control/MessageQueue.h"

class RtMidiIn;

namespace studio::control {

class MidiInput {
public:
    explicit MidiInput(MessageQueue& queue);
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // Whether this machine has an ALSA sequencer to open.
    static bool sequencerPresent();

    // Opens the input ports whose name contains `portFilter` (every one when empty) that are not
    // open yet and have not failed before, so calling it again picks up controllers plugged in
    // since. Returns what to tell
    // the user: each port opened or failed, and once only, that there is no sequencer.
    std::vector<std::string> open(const std::string& portFilter = "");
    // The names of the ports listened to.
    std::vector<std::string> openPorts() const;

    // RtMidi's entry points; public only so that its C-style callbacks can reach them.
    void received(const std::vector<unsigned char>& bytes);

private:
    struct Port;
    MessageQueue& queue_;
    std::unique_ptr<RtMidiIn> scanner_;  // lists the ports; never opened
    std::vector<std::unique_ptr<Port>> ports_;
    std::vector<std::string> failed_;  // not tried again: one message is enough
    bool toldMissing_ = false;
    bool toldNoMatch_ = false;
};

}  // namespace studio::control
