/*
 * Runs a liblo UDP server thread whose catch-all handler turns each usable message into a Message
 * and pushes it to the queue. start stops a running server first and stores the handle in server_
 * only once the new thread has started, so a failed start leaves the object not running. The
 * destructor stops the thread because the handler keeps a pointer to this object.
 */
#include "tools/studio/control/OscInput.h"

#include <lo/lo.h>

namespace studio::control {

namespace {

// liblo reports a failed bind through a handler without user data; it runs on the thread that
// made the call, so a thread-local keeps the reason for that call alone.
thread_local std::string lastLoError;

void keepLoError(int number, const char* message, const char* where) {
    lastLoError = std::string(message ? message : "unknown error") + (where ? std::string(" (") + where + ")" : "") +
                  " [" + std::to_string(number) + "]";
}

// Returning 0 tells liblo that the message is handled, so it looks for no further matching method.
int onMessage(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* self) {
    static_cast<OscInput*>(self)->received(path, types, argc > 0 ? argv[0] : nullptr, argc);
    return 0;
}

}  // namespace

OscInput::~OscInput() { stop(); }

bool OscInput::start(int port, std::string& error) {
    stop();
    if (port < 0 || port > 65535) {
        error = "OSC port " + std::to_string(port) + " is not a UDP port (0 to 65535)";
        return false;
    }
    // Emptied so that a reason left by an earlier attempt on this thread is not reported for this
    // one.
    lastLoError.clear();
    const std::string service = std::to_string(port);
    lo_server_thread server =
        lo_server_thread_new_with_proto(port == 0 ? nullptr : service.c_str(), LO_UDP, keepLoError);
    if (!server) {
        error = "cannot listen for OSC on UDP port " + service + ": " +
                (lastLoError.empty() ? std::string("unknown error") : lastLoError);
        return false;
    }
    // Null path and type patterns match every message; received does the filtering. Registered
    // before the thread starts, so the first packet already finds its handler.
    lo_server_thread_add_method(server, nullptr, nullptr, onMessage, this);
    if (lo_server_thread_start(server) != 0) {
        error = "cannot start the OSC server thread on UDP port " + service;
        lo_server_thread_free(server);
        return false;
    }
    server_ = server;
    return true;
}

void OscInput::stop() {
    if (!server_) return;
    auto server = static_cast<lo_server_thread>(server_);
    // Stopping waits for the server thread to end, so no handler is still using this object when
    // the server is freed.
    lo_server_thread_stop(server);
    lo_server_thread_free(server);
    server_ = nullptr;
}

int OscInput::port() const { return server_ ? lo_server_thread_get_port(static_cast<lo_server_thread>(server_)) : 0; }

void OscInput::received(const char* path, const char* types, const void* firstArgument, int argc) {
    if (!path || path[0] != '/') return;
    Message m;
    m.source = Source::osc(path);
    if (argc == 0) {
        m.action = Action::Press;
    } else {
        // One number is the only shape a mapping can use; anything else is some other program's.
        if (argc != 1 || !types) return;
        const auto* arg = static_cast<const lo_arg*>(firstArgument);
        const bool numeric =
            types[0] == LO_FLOAT || types[0] == LO_DOUBLE || types[0] == LO_INT32 || types[0] == LO_INT64;
        // True and false carry their value in the type tag itself, so only the four number types
        // need the argument pointer.
        if (numeric && !arg) return;
        switch (types[0]) {
            case LO_FLOAT:
                // A float 0.5 is a Position halfway along the range, while an int 2 becomes Units
                // with the value 2 itself.
                m.action = Action::Position;
                m.value = arg->f;
                break;
            case LO_DOUBLE:
                m.action = Action::Position;
                m.value = arg->d;
                break;
            case LO_INT32:
                m.action = Action::Units;
                m.value = arg->i;
                break;
            case LO_INT64:
                m.action = Action::Units;
                m.value = static_cast<double>(arg->h);
                break;
            case LO_TRUE:
            case LO_FALSE:
                m.action = Action::Units;
                m.value = types[0] == LO_TRUE ? 1.0 : 0.0;
                break;
            default:
                return;
        }
    }
    queue_.push(std::move(m));
}

}  // namespace studio::control
