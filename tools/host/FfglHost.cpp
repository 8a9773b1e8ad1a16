/*
 * Drives a plugin through its single plugMain entry point. A wrapper packs its argument into an
 * FFMixed with callUInt() or callPtr(), call() forwards it, and the wrapper reads the answer back
 * as an integer, as float bits or as a pointer. load() or attach() has to succeed first, and calls
 * about a live effect also need the FFInstanceID that instantiate() returned. Log lines travel the
 * other way: the module calls the function of the slot its host holds, which appends to that
 * host's logLines_ under gLogMutex.
 */
#include "tools/host/FfglHost.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <mutex>
#include <utility>

namespace ffglhost {

namespace {
// The log callback carries no pointer back to its host, so each attached module gets a callback
// of its own: one function per slot, each delivering to the host that holds the slot.
constexpr std::size_t kLogSlots = 32;
std::mutex gLogMutex;  // the slot table and every host's lines
// A null entry is a free slot. The others point at the logLines_ member inside a host, so a host
// must not move while it holds a slot, and unload() has to clear the entry before the host is
// gone.
std::vector<std::string>* gSlotLines[kLogSlots] = {};

// The entry is tested under the lock, so a message that arrives after unload() has cleared the
// slot is dropped. A null message is kept as an empty line.
template <std::size_t Slot>
void FF_CALL captureLog(const char* message) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gSlotLines[Slot]) gSlotLines[Slot]->emplace_back(message ? message : "");
}

// Expands 0, 1, ... 31 into {&captureLog<0>, &captureLog<1>, ... &captureLog<31>}, so the array
// index equals the slot number that attach() hands out.
template <std::size_t... Slots>
constexpr std::array<PFNLog, sizeof...(Slots)> slotCallbacks(std::index_sequence<Slots...>) {
    return {&captureLog<Slots>...};
}
constexpr std::array<PFNLog, kLogSlots> kSlotCallbacks = slotCallbacks(std::make_index_sequence<kLogSlots>());

FFMixed failValue() {
    FFMixed r;
    // FFMixed members share storage. Clearing the pointer first zeroes the bytes that the 32-bit
    // write below does not reach, so isFailPointer() recognises this value too.
    r.PointerValue = nullptr;
    r.UIntValue = FF_FAIL;
    return r;
}

// Pointer answers use both null and the 32-bit FF_FAIL value as "no answer".
bool isFailPointer(const FFMixed& r) {
    return r.PointerValue == nullptr || reinterpret_cast<std::uintptr_t>(r.PointerValue) == FF_FAIL;
}

// Copies the plugin's characters at once, so the result does not depend on how long the plugin
// keeps its buffer. Failure and a genuinely empty text look the same to the caller.
std::string textOf(const FFMixed& r) {
    return isFailPointer(r) ? std::string() : std::string(static_cast<const char*>(r.PointerValue));
}
}  // namespace

FfglHost::~FfglHost() { unload(); }

bool FfglHost::load(const std::string& path) {
    // Gives back the previous library and log slot first, so one host can load several plugins in
    // turn.
    unload();
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char* why = dlerror();
        error_ = why ? why : "dlopen failed";
        return false;
    }
    auto plugMain = reinterpret_cast<PlugMainFn>(dlsym(library_, "plugMain"));
    auto setLog = reinterpret_cast<SetLogCallbackFn>(dlsym(library_, "SetLogCallback"));
    if (!plugMain) {
        error_ = "no plugMain export";
        // error_ is set already and unload() leaves it alone, so the caller still sees the reason.
        unload();
        return false;
    }
    return attach(plugMain, setLog);
}

bool FfglHost::attach(PlugMainFn plugMain, SetLogCallbackFn setLogCallback) {
    if (!plugMain) {
        error_ = "no plugMain";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        // The logSlot_ test stops the search at the first free slot. It also means that a host
        // already holding a slot keeps it and does not claim a second one.
        for (std::size_t slot = 0; slot < kLogSlots && logSlot_ < 0; ++slot)
            if (!gSlotLines[slot]) {
                gSlotLines[slot] = &logLines_;
                logSlot_ = static_cast<int>(slot);
            }
    }
    if (logSlot_ < 0) {
        error_ = "too many effect modules attached at once (" + std::to_string(kLogSlots) + ")";
        return false;
    }
    plugMain_ = plugMain;
    setLogCallback_ = setLogCallback;
    error_.clear();
    // Has to come after the slot and setLogCallback_ are stored, because setLogCapture() reads
    // both.
    setLogCapture(true);
    return true;
}

// The order matters. The module is told to stop logging while its code is still mapped, then the
// slot is freed for other hosts, and the library is closed last because both function pointers
// lead into it. Repeated calls do nothing more, and after a plain attach() there is no library to
// close.
void FfglHost::unload() {
    if (setLogCallback_) setLogCallback_(nullptr);
    plugMain_ = nullptr;
    setLogCallback_ = nullptr;
    if (logSlot_ >= 0) {
        std::lock_guard<std::mutex> lock(gLogMutex);
        gSlotLines[logSlot_] = nullptr;
        logSlot_ = -1;
    }
    if (library_) dlclose(library_);
    library_ = nullptr;
}

FFMixed FfglHost::call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
    if (!plugMain_) return failValue();
    return plugMain_(code, input, instance);
}

FFMixed FfglHost::callUInt(FFUInt32 code, FFUInt32 value, FFInstanceID instance) const {
    FFMixed in;
    // Zeroes the whole union before the 32-bit write, so a plugin that looks at the pointer member
    // finds no stray upper bytes.
    in.PointerValue = nullptr;
    in.UIntValue = value;
    return call(code, in, instance);
}

// The const_cast is there only because FFMixed holds a plain void*. Most wrappers pass the address
// of a local record, which is gone once they return, so such a record is valid only during the
// call.
FFMixed FfglHost::callPtr(FFUInt32 code, const void* pointer, FFInstanceID instance) const {
    FFMixed in;
    in.PointerValue = const_cast<void*>(pointer);
    return call(code, in, instance);
}

// Turning capture off keeps both the slot and the lines gathered so far; turning it on again
// resumes into the same list.
void FfglHost::setLogCapture(bool on) {
    if (setLogCallback_)
        setLogCallback_(on && logSlot_ >= 0 ? kSlotCallbacks[static_cast<std::size_t>(logSlot_)] : nullptr);
}

std::vector<std::string> FfglHost::logs() const {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return logLines_;
}

void FfglHost::clearLogs() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    logLines_.clear();
}

// Swapping under one lock loses nothing, whereas logs() followed by clearLogs() would drop a line
// logged between the two calls.
std::vector<std::string> FfglHost::takeLogs() {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(gLogMutex);
    lines.swap(logLines_);
    return lines;
}

// Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0f. An FF_FAIL
// answer (0xFFFFFFFF) therefore turns into a NaN in the float getters built on this.
float FfglHost::floatFromBits(FFUInt32 bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

FFUInt32 FfglHost::bitsFromFloat(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

const PluginInfoStruct* FfglHost::info() const {
    FFMixed r = callUInt(FF_GET_INFO, 0);
    return isFailPointer(r) ? nullptr : static_cast<const PluginInfoStruct*>(r.PointerValue);
}

const PluginExtendedInfoStruct* FfglHost::extendedInfo() const {
    FFMixed r = callUInt(FF_GET_EXTENDED_INFO, 0);
    return isFailPointer(r) ? nullptr : static_cast<const PluginExtendedInfoStruct*>(r.PointerValue);
}

std::string FfglHost::pluginId() const {
    const PluginInfoStruct* i = info();
    // A name that fills its field has no terminator, so strnlen stops at the field size; a shorter
    // one ends at its first zero byte.
    return i ? std::string(i->PluginUniqueID, strnlen(i->PluginUniqueID, sizeof i->PluginUniqueID)) : std::string();
}

std::string FfglHost::pluginName() const {
    const PluginInfoStruct* i = info();
    return i ? std::string(i->PluginName, strnlen(i->PluginName, sizeof i->PluginName)) : std::string();
}

FFUInt32 FfglHost::initialise() const { return callUInt(FF_INITIALISE_V2, 0).UIntValue; }
FFUInt32 FfglHost::deinitialise() const { return callUInt(FF_DEINITIALISE, 0).UIntValue; }
FFUInt32 FfglHost::capability(FFUInt32 cap) const { return callUInt(FF_GET_PLUGIN_CAPS, cap).UIntValue; }

int FfglHost::paramCount() const {
    FFUInt32 n = callUInt(FF_GET_NUM_PARAMETERS, 0).UIntValue;
    // With -1 for failure, the signed loops in describeParams() and findParam() simply run zero
    // times.
    return n == FF_FAIL ? -1 : static_cast<int>(n);
}

std::string FfglHost::paramName(unsigned index) const { return textOf(callUInt(FF_GET_PARAMETER_NAME, index)); }
FFUInt32 FfglHost::paramType(unsigned index) const { return callUInt(FF_GET_PARAMETER_TYPE, index).UIntValue; }
FFMixed FfglHost::paramDefaultRaw(unsigned index) const { return callUInt(FF_GET_PARAMETER_DEFAULT, index); }
float FfglHost::paramDefault(unsigned index) const { return floatFromBits(paramDefaultRaw(index).UIntValue); }
std::string FfglHost::paramDefaultText(unsigned index) const { return textOf(paramDefaultRaw(index)); }

// min and max are overwritten whatever the result code is. The query starts zeroed, so both become
// 0 if the plugin does not fill in the range.
FFUInt32 FfglHost::paramRange(unsigned index, float& min, float& max) const {
    GetRangeStruct query{};
    query.parameterNumber = index;
    FFUInt32 r = callPtr(FF_GET_RANGE, &query).UIntValue;
    min = query.range.min;
    max = query.range.max;
    return r;
}

FFUInt32 FfglHost::elementCount(unsigned index) const {
    return callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, index).UIntValue;
}

std::string FfglHost::elementName(unsigned index, unsigned element) const {
    GetParameterElementNameStruct query{index, element};
    return textOf(callPtr(FF_GET_PARAMETER_ELEMENT_NAME, &query));
}

float FfglHost::elementValue(unsigned index, unsigned element) const {
    GetParameterElementValueStruct query{index, element};
    return floatFromBits(callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &query).UIntValue);
}

FFUInt32 FfglHost::paramGroup(unsigned index, std::string& group) const {
    // The plugin writes no terminator: zero the buffer and leave room for one.
    char buffer[256] = {};
    GetParamGroupStruct query{};
    query.parameterNumber = index;
    query.stringBuffer.address = buffer;
    query.stringBuffer.maxToWrite = sizeof buffer - 1;
    FFUInt32 r = callPtr(FF_GET_PARAM_GROUP, &query).UIntValue;
    // On failure the caller's string is emptied, so it never keeps the group of an earlier
    // parameter.
    group = r == FF_SUCCESS ? std::string(buffer) : std::string();
    return r;
}

FFUInt32 FfglHost::paramVisibility(unsigned index, FFInstanceID instance) const {
    return callUInt(FF_GET_PRAMETER_VISIBILITY, index, instance).UIntValue;
}

FFUInt32 FfglHost::paramUsage(unsigned index) const { return callUInt(FF_GET_PARAMETER_USAGE, index).UIntValue; }

std::vector<ParamDesc> FfglHost::describeParams() const {
    std::vector<ParamDesc> params;
    int n = paramCount();
    for (int i = 0; i < n; ++i) {
        const unsigned index = static_cast<unsigned>(i);
        ParamDesc d;
        d.index = i;
        d.name = paramName(index);
        d.ffglType = paramType(index);
        d.kind = kindOfFfglType(d.ffglType);
        // The same default query serves both cases: a text default comes back as a pointer, the
        // others as float bits, so the kind must be known before the answer is read.
        if (d.kind == ParamKind::Text)
            d.defaultText = paramDefaultText(index);
        else
            d.defaultValue = paramDefault(index);
        paramRange(index, d.minValue, d.maxValue);
        FFUInt32 count = elementCount(index);
        // FF_FAIL is a huge unsigned number; without this test the loop would run about four
        // billion times.
        if (count != FF_FAIL)
            for (unsigned e = 0; e < count; ++e) {
                // Label and value are pushed together, so the same position in both lists
                // describes one element.
                d.optionLabels.push_back(elementName(index, e));
                d.optionValues.push_back(elementValue(index, e));
            }
        paramGroup(index, d.group);
        // Any answer other than FF_TRUE, a failure included, counts as hidden.
        d.visible = paramVisibility(index) == FF_TRUE;
        d.usage = paramUsage(index);
        params.push_back(std::move(d));
    }
    return params;
}

ParamKind kindOfFfglType(unsigned type) {
    switch (type) {
        case FF_TYPE_BOOLEAN:
            return ParamKind::Boolean;
        case FF_TYPE_EVENT:
            return ParamKind::Event;
        case FF_TYPE_RED:
        case FF_TYPE_GREEN:
        case FF_TYPE_BLUE:
            // Each colour component is a parameter of its own, so one RGB colour shows up as three
            // Color entries.
            return ParamKind::Color;
        case FF_TYPE_STANDARD:
            return ParamKind::Float;
        case FF_TYPE_OPTION:
            return ParamKind::Option;
        case FF_TYPE_INTEGER:
            return ParamKind::Integer;
        case FF_TYPE_TEXT:
        case FF_TYPE_FILE:
            return ParamKind::Text;
        default:
            return ParamKind::Other;
    }
}

// Asks the plugin afresh on each call and returns the first match, so with duplicate names the
// later ones are reachable only by index.
int FfglHost::findParam(const std::string& name) const {
    int n = paramCount();
    for (int i = 0; i < n; ++i)
        if (paramName(static_cast<unsigned>(i)) == name) return i;
    return -1;
}

// value is written only when true is returned.
bool FfglHost::optionValue(const std::string& name, const std::string& label, float& value) const {
    int index = findParam(name);
    if (index < 0) return false;
    FFUInt32 count = elementCount(static_cast<unsigned>(index));
    if (count == FF_FAIL) return false;
    for (unsigned e = 0; e < count; ++e) {
        if (elementName(static_cast<unsigned>(index), e) == label) {
            value = elementValue(static_cast<unsigned>(index), e);
            return true;
        }
    }
    return false;
}

FFInstanceID FfglHost::instantiate(std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y) const {
    // The record wants the origin before the size, the reverse of this method's argument order.
    FFGLViewportStruct viewport{x, y, width, height};
    FFMixed r = callPtr(FF_INSTANTIATE_GL, &viewport);
    return isFailPointer(r) ? nullptr : r.PointerValue;
}

FFUInt32 FfglHost::deinstantiate(FFInstanceID instance) const {
    return callUInt(FF_DEINSTANTIATE_GL, 0, instance).UIntValue;
}

FFUInt32 FfglHost::setFloat(FFInstanceID instance, unsigned index, float value) const {
    SetParameterStruct record{};
    record.ParameterNumber = index;
    // Clears the full union before the float's 32 bits go in, as callUInt() does.
    record.NewParameterValue.PointerValue = nullptr;
    record.NewParameterValue.UIntValue = bitsFromFloat(value);
    return callPtr(FF_SET_PARAMETER, &record, instance).UIntValue;
}

FFUInt32 FfglHost::setText(FFInstanceID instance, unsigned index, const char* text) const {
    SetParameterStruct record{};
    record.ParameterNumber = index;
    record.NewParameterValue.PointerValue = const_cast<char*>(text);
    return callPtr(FF_SET_PARAMETER, &record, instance).UIntValue;
}

bool FfglHost::setFloat(FFInstanceID instance, const std::string& name, float value) const {
    int index = findParam(name);
    // The sign test must come before the cast, which would turn -1 into 4294967295.
    return index >= 0 && setFloat(instance, static_cast<unsigned>(index), value) == FF_SUCCESS;
}

bool FfglHost::setText(FFInstanceID instance, const std::string& name, const std::string& text) const {
    int index = findParam(name);
    return index >= 0 && setText(instance, static_cast<unsigned>(index), text.c_str()) == FF_SUCCESS;
}

// Sends the value the plugin lists for the label, not its position: if the second element has the
// value 5, then 5 is sent and not 1.
bool FfglHost::setOption(FFInstanceID instance, const std::string& name, const std::string& label) const {
    float value = 0.0f;
    return optionValue(name, label, value) && setFloat(instance, name, value);
}

FFMixed FfglHost::getRaw(FFInstanceID instance, unsigned index) const {
    return callUInt(FF_GET_PARAMETER, index, instance);
}

float FfglHost::getFloat(FFInstanceID instance, unsigned index) const {
    return floatFromBits(getRaw(instance, index).UIntValue);
}

std::string FfglHost::getText(FFInstanceID instance, unsigned index) const { return textOf(getRaw(instance, index)); }

std::string FfglHost::display(FFInstanceID instance, unsigned index) const {
    return textOf(callUInt(FF_GET_PARAMETER_DISPLAY, index, instance));
}

FFUInt32 FfglHost::processFrame(FFInstanceID instance, const InputTexture* input, std::uint32_t hostFbo) const {
    FFGLTextureStruct texture{};
    // The frame takes an array of texture pointers. Array, texture and frame are all locals, which
    // is enough because process() returns before they go away.
    FFGLTextureStruct* textures[1] = {&texture};
    ProcessOpenGLStruct frame{};
    frame.HostFBO = hostFbo;
    if (input) {
        texture.Width = input->width;
        texture.Height = input->height;
        // Each dimension falls back separately: content of 1920 x 1080 with a hardware width of
        // 2048 and a height of 0 is sent as 2048 x 1080.
        texture.HardwareWidth = input->hardwareWidth ? input->hardwareWidth : input->width;
        texture.HardwareHeight = input->hardwareHeight ? input->hardwareHeight : input->height;
        texture.Handle = input->handle;
        frame.numInputTextures = 1;
        frame.inputTextures = textures;
    }
    return process(instance, &frame);
}

// Forwards the caller's record untouched, for frames that processFrame() cannot express, such as
// several input textures.
FFUInt32 FfglHost::process(FFInstanceID instance, const ProcessOpenGLStruct* frame) const {
    return callPtr(FF_PROCESS_OPENGL, frame, instance).UIntValue;
}

FFUInt32 FfglHost::resize(FFInstanceID instance, std::uint32_t width, std::uint32_t height, std::uint32_t x,
                          std::uint32_t y) const {
    FFGLViewportStruct viewport{x, y, width, height};
    return callPtr(FF_RESIZE, &viewport, instance).UIntValue;
}

FFUInt32 FfglHost::setBeatInfo(FFInstanceID instance, float bpm, float barPhase) const {
    SetBeatinfoStruct beat{bpm, barPhase};
    return callPtr(FF_SET_BEATINFO, &beat, instance).UIntValue;
}

FFUInt32 FfglHost::setTime(FFInstanceID instance, double seconds) const {
    // Passed by address because a double does not fit the 32-bit integer member.
    return callPtr(FF_SET_TIME, &seconds, instance).UIntValue;
}

FFUInt32 FfglHost::setHostInfo(FFInstanceID instance, const char* name, const char* version) const {
    SetHostinfoStruct host{name, version};
    return callPtr(FF_SET_HOSTINFO, &host, instance).UIntValue;
}

FFUInt32 FfglHost::inputStatus(FFInstanceID instance, unsigned input) const {
    return callUInt(FF_GET_INPUT_STATUS, input, instance).UIntValue;
}

}  // namespace ffglhost
