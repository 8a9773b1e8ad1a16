// OSC control over UDP: a liblo server thread that turns every message with one number argument
// (or none) into a controller message on the queue. The server thread never calls into the
// studio beyond the queue.
#pragma once
#include <string>

#include "tools/studio/control/MessageQueue.h"

namespace studio::control {

class OscInput {
public:
    explicit OscInput(MessageQueue& queue) : queue_(queue) {}
    ~OscInput();
    OscInput(const OscInput&) = delete;
    OscInput& operator=(const OscInput&) = delete;

    // Listens on a UDP port on every interface (0: a free port the system picks); false with the
    // reason in `error` when the port cannot be had.
    bool start(int port, std::string& error);
    void stop();
    bool running() const { return server_ != nullptr; }
    // The port listened on; 0 when not running.
    int port() const;

    // liblo's entry point; public only so that the C callback can reach it.
    void received(const char* path, const char* types, const void* firstArgument, int argc);

private:
    MessageQueue& queue_;
    void* server_ = nullptr;  // lo_server_thread
};

}  // namespace studio::control
