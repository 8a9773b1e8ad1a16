// Hands controller messages from the MIDI and OSC threads to the window thread. The network and
// sequencer threads only push here; the window drains the queue once per frame and applies the
// messages there, so nothing on those threads ever touches the parameter model or the effect.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "tools/studio/control/ControlMessage.h"

namespace studio::control {

class MessageQueue {
public:
    // Beyond `capacity` waiting messages the oldest are dropped: a window that stalls must not
    // turn a busy controller into unbounded memory.
    explicit MessageQueue(std::size_t capacity = 4096) : capacity_(capacity) {}

    // Called after every push, on the pushing thread (the window wakes its event wait with it).
    void setWake(std::function<void()> wake);
    void push(Message message);
    std::vector<Message> drain();
    // Messages dropped because the queue was full, since the start.
    std::size_t dropped() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<Message> messages_;
    std::size_t dropped_ = 0;
    std::function<void()> wake_;
};

}  // namespace studio::control
