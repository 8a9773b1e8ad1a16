// A black-box FFGL host: loads a plugin library and talks to it only through plugMain, the way a
// video application does. Used by the plugin tests, benchmarks and the command-line tools.
// All GL calls (instantiate, process, deinstantiate) need the caller's context current.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/FFGL.h"
#include "tools/host/ParamDesc.h"

namespace ffglhost {

using PlugMainFn = FFMixed (*)(FFUInt32, FFMixed, FFInstanceID);
using SetLogCallbackFn = void (*)(PFNLog);

// One input texture as a host describes it: content size inside a possibly larger allocation.
struct InputTexture {
    std::uint32_t handle = 0;
    std::uint32_t width = 0, height = 0;
    std::uint32_t hardwareWidth = 0, hardwareHeight = 0;  // 0: same as the content size
};

class FfglHost {
public:
    FfglHost() = default;
    ~FfglHost();  // unloads; instances still alive are the caller's responsibility
    FfglHost(const FfglHost&) = delete;
    FfglHost& operator=(const FfglHost&) = delete;

    // dlopen the library, resolve plugMain (required) and SetLogCallback (optional) and install
    // the log capture. False with error() on failure.
    bool load(const std::string& path);
    // Drives an entry point linked into this process instead of a loaded library.
    bool attach(PlugMainFn plugMain, SetLogCallbackFn setLogCallback);
    void unload();
    bool loaded() const { return plugMain_ != nullptr; }
    const std::string& error() const { return error_; }
    bool hasSetLogCallback() const { return setLogCallback_ != nullptr; }

    // Raw call; every wrapper below goes through it. Unloaded: FF_FAIL.
    FFMixed call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
    FFMixed callUInt(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const;
    FFMixed callPtr(FFUInt32 code, const void* pointer, FFInstanceID instance = nullptr) const;

    // Log capture: the lines this host's module logged, kept apart from any other host's (each
    // host hands its module a callback of its own). A library loaded twice in one process is one
    // module to the loader, so its lines go to the host that attached it last.
    // setLogCapture(false) hands the plugin a null callback.
    void setLogCapture(bool on);
    std::vector<std::string> logs() const;
    void clearLogs();
    std::vector<std::string> takeLogs();  // the lines so far, oldest first, and forgets them

    // Global queries.
    const PluginInfoStruct* info() const;
    const PluginExtendedInfoStruct* extendedInfo() const;
    std::string pluginId() const;    // 4 characters, no terminator in the record
    std::string pluginName() const;  // up to 16 characters, no terminator in the record
    FFUInt32 initialise() const;     // code 34
    FFUInt32 deinitialise() const;   // code 2
    FFUInt32 capability(FFUInt32 cap) const;
    int paramCount() const;  // -1 on failure
    // nullptr-safe: an empty string when the plugin answers null.
    std::string paramName(unsigned index) const;
    FFUInt32 paramType(unsigned index) const;
    FFMixed paramDefaultRaw(unsigned index) const;
    float paramDefault(unsigned index) const;
    std::string paramDefaultText(unsigned index) const;
    FFUInt32 paramRange(unsigned index, float& min, float& max) const;
    FFUInt32 elementCount(unsigned index) const;
    std::string elementName(unsigned index, unsigned element) const;
    float elementValue(unsigned index, unsigned element) const;
    FFUInt32 paramGroup(unsigned index, std::string& group) const;
    FFUInt32 paramVisibility(unsigned index, FFInstanceID instance = nullptr) const;
    FFUInt32 paramUsage(unsigned index) const;
    // Everything a host can learn about each parameter without an instance.
    std::vector<ParamDesc> describeParams() const;
    int findParam(const std::string& name) const;  // -1 when absent
    // Value of the option element with this label, false when either is unknown.
    bool optionValue(const std::string& paramName, const std::string& label, float& value) const;

    // Instances. instantiate returns nullptr on failure (the plugin's 0xFFFFFFFF or null).
    FFInstanceID instantiate(std::uint32_t width, std::uint32_t height, std::uint32_t x = 0, std::uint32_t y = 0) const;
    FFUInt32 deinstantiate(FFInstanceID instance) const;
    FFUInt32 setFloat(FFInstanceID instance, unsigned index, float value) const;
    FFUInt32 setText(FFInstanceID instance, unsigned index, const char* text) const;
    bool setFloat(FFInstanceID instance, const std::string& name, float value) const;
    bool setText(FFInstanceID instance, const std::string& name, const std::string& text) const;
    bool setOption(FFInstanceID instance, const std::string& name, const std::string& label) const;
    float getFloat(FFInstanceID instance, unsigned index) const;
    FFMixed getRaw(FFInstanceID instance, unsigned index) const;
    std::string getText(FFInstanceID instance, unsigned index) const;
    std::string display(FFInstanceID instance, unsigned index) const;
    // One frame into hostFbo; input nullptr sends no input texture.
    FFUInt32 processFrame(FFInstanceID instance, const InputTexture* input, std::uint32_t hostFbo) const;
    FFUInt32 process(FFInstanceID instance, const ProcessOpenGLStruct* frame) const;
    FFUInt32 resize(FFInstanceID instance, std::uint32_t width, std::uint32_t height, std::uint32_t x = 0,
                    std::uint32_t y = 0) const;
    FFUInt32 setBeatInfo(FFInstanceID instance, float bpm, float barPhase) const;
    FFUInt32 setTime(FFInstanceID instance, double seconds) const;
    FFUInt32 setHostInfo(FFInstanceID instance, const char* name, const char* version) const;
    FFUInt32 inputStatus(FFInstanceID instance, unsigned input) const;

    static float floatFromBits(FFUInt32 bits);
    static FFUInt32 bitsFromFloat(float value);

private:
    void* library_ = nullptr;
    PlugMainFn plugMain_ = nullptr;
    SetLogCallbackFn setLogCallback_ = nullptr;
    int logSlot_ = -1;
    std::vector<std::string> logLines_;  // guarded by the log lock in FfglHost.cpp
    std::string error_;
};

}  // namespace ffglhost
