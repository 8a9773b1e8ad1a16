#include "tools/studio/control/ControlMessage.h"

namespace studio::control {

std::optional<Message> decodeMidi(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 3) return std::nullopt;
    const int status = bytes[0] & 0xF0;
    const int channel = (bytes[0] & 0x0F) + 1;
    const int data1 = bytes[1], data2 = bytes[2];
    // Data bytes have the top bit clear; anything else is a garbled message.
    if ((bytes[0] & 0x80) == 0 || data1 > 127 || data2 > 127) return std::nullopt;
    Message m;
    switch (status) {
        case 0xB0:
            m.source = Source::cc(channel, data1);
            m.action = Action::Position;
            m.value = data2 / 127.0;
            return m;
        case 0x90:
            // A note on with velocity 0 is how most keyboards say note off.
            m.source = Source::note(channel, data1);
            m.action = data2 > 0 ? Action::Press : Action::Release;
            return m;
        case 0x80:
            m.source = Source::note(channel, data1);
            m.action = Action::Release;
            return m;
        default:
            return std::nullopt;
    }
}

std::string describe(const Source& source) {
    switch (source.kind) {
        case SourceKind::MidiCc:
            return "CC " + std::to_string(source.number) + " ch " + std::to_string(source.channel);
        case SourceKind::MidiNote:
            return "Note " + std::to_string(source.number) + " ch " + std::to_string(source.channel);
        case SourceKind::Osc:
            return "OSC " + source.address;
        case SourceKind::Key:
            break;
    }
    // GLFW gives printable keys their upper-case ASCII code.
    if (source.number > 32 && source.number < 127) return std::string("Key ") + static_cast<char>(source.number);
    if (source.number == 32) return "Key Space";
    return "Key #" + std::to_string(source.number);
}

}  // namespace studio::control
