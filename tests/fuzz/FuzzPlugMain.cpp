// The host boundary: sequences of plugMain calls over every function code, with records whose
// contents, null pointers, indices and instance handles come from the input. Pointers inside
// records are either null or point at real memory of the right size (a host passing a wild
// pointer breaks the interface in a way no plugin can survive). Instances live on a headless GL
// context; each input starts from one resident instance at its defaults and ends with every
// instance it created destroyed, so inputs replay alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ffgl/FFGL.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"
#include "tools/headless/HeadlessGL.h"

namespace {

using fuzz::check;

// The pointer is cleared first because it can be wider than the 32-bit integer; otherwise the
// remaining bytes would be indeterminate.
FFMixed uintInput(FFUInt32 v) {
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = v;
    return m;
}
// The union holds a non-const pointer, so constness is cast away here, once for all callers.
FFMixed ptrInput(const void* p) {
    FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
}
// Compares the full pointer width, so an address whose low 32 bits happen to equal FF_FAIL does
// not count as a failure.
bool failed(FFMixed r) { return reinterpret_cast<std::uintptr_t>(r.PointerValue) == FF_FAIL; }

// Every message must be a terminated line of at most 1023 characters.
void FF_CALL logSink(const char* message) {
    check(message != nullptr, "log message present");
    check(std::strlen(message) <= 1023, "log message within 1023 characters");
}

// State that outlives a single input. The resident is null when there is no GL context, when its
// creation failed, or after an input destroyed it.
struct World {
    bool glReady = false;
    testgl::Framebuffer target;
    GLuint inputTexture = 0;
    std::vector<FFUInt32> paramTypes;
    FFInstanceID resident = nullptr;
};

// Built on first use and shared by the initialiser and every input.
World& world() {
    static World w;
    return w;
}

// The types decide which parameters carry a text pointer, so this must run before resetResident
// and isTextIndex are used. The limit of 1000 keeps a nonsense count from driving the loop.
void learnParamTypes(World& w) {
    w.paramTypes.clear();
    FFMixed n = plugMain(FF_GET_NUM_PARAMETERS, uintInput(0), nullptr);
    check(!failed(n) && n.UIntValue < 1000, "parameter count");
    for (FFUInt32 i = 0; i < n.UIntValue; ++i)
        w.paramTypes.push_back(plugMain(FF_GET_PARAMETER_TYPE, uintInput(i), nullptr).UIntValue);
}

// An index past the end counts as numeric. The answer matters because it decides whether a value
// is sent or read as a pointer; float bits taken for an address would crash the harness itself.
bool isTextIndex(const World& w, FFUInt32 index) {
    return index < w.paramTypes.size() && (w.paramTypes[index] == FF_TYPE_TEXT || w.paramTypes[index] == FF_TYPE_FILE);
}

// Turns a failure into null, so callers have one thing to test.
FFInstanceID instantiate(std::uint32_t width, std::uint32_t height) {
    FFGLViewportStruct viewport{0, 0, width, height};
    FFMixed r = plugMain(FF_INSTANTIATE_GL, ptrInput(&viewport), nullptr);
    return failed(r) ? nullptr : r.PointerValue;
}

// Puts the resident instance back to its defaults, exactly as a host sets values.
void resetResident(World& w) {
    // An earlier input may have destroyed the resident, so it is created again on demand.
    if (!w.resident) w.resident = instantiate(64, 48);
    if (!w.resident) return;
    for (FFUInt32 i = 0; i < w.paramTypes.size(); ++i) {
        FFMixed def = plugMain(FF_GET_PARAMETER_DEFAULT, uintInput(i), nullptr);
        // The default goes back in just as it was returned, which serves numbers and text pointers
        // alike.
        SetParameterStruct set{i, def};
        plugMain(FF_SET_PARAMETER, ptrInput(&set), w.resident);
    }
    // An earlier input may have resized the instance, and defaults alone would not undo that.
    FFGLViewportStruct viewport{0, 0, 64, 48};
    plugMain(FF_RESIZE, ptrInput(&viewport), w.resident);
}

// Small sizes keep frames fast; the wrapped and zero values are the interesting ones.
std::uint32_t viewportExtent(fuzz::FuzzInput& in) {
    // The low three bits choose the case and the upper five the ordinary size: 0xFC has low bits
    // 4, so it gives 1 + 31 = 32.
    std::uint8_t pick = in.u8();
    switch (pick & 7) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 0xFFFFFFFFu;
        case 3:
            return 0x80000000u;
        default:
            return 1 + (pick >> 3) % 96;
    }
}

std::uint32_t paramIndex(fuzz::FuzzInput& in) {
    std::uint8_t pick = in.u8();
    // Byte 199 gives index 31, while 200 and above read a full 32-bit index that is usually far
    // out of range.
    if (pick < 200) return pick % 56;  // mostly real indices, a few past the end
    return in.u32();
}

// A terminated text that may hold any bytes, invalid UTF-8 and embedded zeros included.
struct TextArg {
    // Owns the bytes that get points to, so the object must stay alive until the plugMain call
    // returns.
    std::string storage;
    const char* get(bool present) const { return present ? storage.c_str() : nullptr; }
};

// Reads a returned text through, so a dangling or unterminated answer shows up under ASan.
// FF_FAIL doubles as a pointer answer on failure and is not a text.
void touchText(const void* p) {
    if (p && reinterpret_cast<std::uintptr_t>(p) != FF_FAIL) (void)std::strlen(static_cast<const char*>(p));
}

// An input byte selects an entry by its position modulo the table's length, so reordering or
// extending the table changes which calls a saved input replays.
const FFUInt32 kCodes[] = {FF_GET_INFO,
                           FF_INITIALISE,
                           FF_DEINITIALISE,
                           FF_GET_NUM_PARAMETERS,
                           FF_GET_PARAMETER_NAME,
                           FF_GET_PARAMETER_DEFAULT,
                           FF_GET_PARAMETER_DISPLAY,
                           FF_SET_PARAMETER,
                           FF_GET_PARAMETER,
                           FF_GET_PLUGIN_CAPS,
                           FF_GET_EXTENDED_INFO,
                           FF_GET_PARAMETER_TYPE,
                           FF_GET_INPUT_STATUS,
                           FF_PROCESS_OPENGL,
                           FF_INSTANTIATE_GL,
                           FF_DEINSTANTIATE_GL,
                           FF_SET_TIME,
                           FF_CONNECT,
                           FF_DISCONNECT,
                           FF_RESIZE,
                           FF_GET_NUM_PARAMETER_ELEMENTS,
                           FF_GET_PARAMETER_USAGE,
                           FF_INITIALISE_V2,
                           FF_GET_PARAMETER_ELEMENT_NAME,
                           FF_GET_PARAMETER_ELEMENT_VALUE,
                           FF_SET_BEATINFO,
                           FF_SET_HOSTINFO,
                           FF_SET_SAMPLERATE,
                           FF_GET_RANGE,
                           FF_GET_PRAMETER_VISIBILITY,
                           FF_GET_PARAM_GROUP};

}  // namespace

// The fuzzer calls this once before the first input. A missing context is not an error: glReady
// stays false and the cases that draw, create or destroy instances are skipped.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    World& w = world();
    testgl::HeadlessGL* gl = testgl::sharedContext();
    if (!gl) {
        std::fprintf(stderr, "no GL context; instance codes run without one\n");
        return 0;
    }
    w.glReady = true;
    w.target.create(64, 48);
    std::vector<std::uint8_t> picture(32 * 24 * 4);
    // A fixed pattern that wraps at 256 gives varied pixels that are the same in every run.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 37u);
    w.inputTexture = testgl::makeTexture(32, 24, picture, 64, 32);
    return 0;
}

// Restores the resident, then decodes up to 64 steps. Each step reads a function code, an instance
// handle and a null-record choice, builds the record for that code and calls plugMain. Handles
// move from created to stale as instances are destroyed, and whatever is left in created is torn
// down at the end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    fuzz::FuzzInput in(data, size);
    // Installed anew for each input, because a step may remove it and the end of every input does.
    SetLogCallback(logSink);
    learnParamTypes(w);
    if (w.glReady) resetResident(w);

    std::vector<FFInstanceID> created;  // by this input, destroyed at its end
    std::vector<FFInstanceID> stale;    // handles this input already destroyed
    int frames = 0;

    for (int step = 0; step < 64 && !in.empty(); ++step) {
        std::uint8_t op = in.u8();
        const std::size_t codeCount = sizeof kCodes / sizeof kCodes[0];
        // Values 250 to 255 take a raw 32-bit code, so the default branch also sees codes the
        // plugin does not know.
        const FFUInt32 code = op < 250 ? kCodes[op % codeCount] : in.u32();

        // Which handle the call names.
        FFInstanceID handle = nullptr;
        // Half of the values name the resident, so many calls can reach a live instance. The
        // others give null, a small number that is no real address, a destroyed handle or one
        // created by this input.
        switch (in.u8() & 7) {
            case 0:
                handle = nullptr;
                break;
            case 1:
                handle = reinterpret_cast<FFInstanceID>(static_cast<std::uintptr_t>(in.u8()));
                break;
            case 2:
                handle = stale.empty() ? nullptr : stale[in.u8() % stale.size()];
                break;
            case 3:
                handle = created.empty() ? w.resident : created[in.u8() % created.size()];
                break;
            default:
                handle = w.resident;
                break;
        }
        // True for one byte in 16. It is read at every step, even for codes without a record, so
        // the byte layout before the switch stays the same.
        const bool nullRecord = (in.u8() & 15) == 0;

        FFMixed result = uintInput(0);
        switch (code) {
            case FF_SET_PARAMETER: {
                SetParameterStruct set{};
                set.ParameterNumber = paramIndex(in);
                TextArg text;
                if (isTextIndex(w, set.ParameterNumber)) {
                    // About one text in 32 is larger than 1 MiB and made of a repeated byte with
                    // the high bit set, which is not valid UTF-8.
                    bool big = (in.u8() & 31) == 0;
                    text.storage =
                        big ? std::string((std::size_t{1} << 20) + in.u8(), static_cast<char>(in.u8() | 0x80))
                            : in.bytes(300);
                    set.NewParameterValue = ptrInput(text.get((in.u8() & 7) != 0));
                } else {
                    // A number travels as the bits of a float in the integer member. Clearing the
                    // record first sets the rest of it, and memcpy keeps the bit pattern without
                    // breaking aliasing rules.
                    set.NewParameterValue = uintInput(0);
                    float v = in.interestingFloat();
                    std::memcpy(&set.NewParameterValue.UIntValue, &v, sizeof v);
                }
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&set), handle);
                break;
            }
            case FF_PROCESS_OPENGL: {
                // The limit of 8 frames keeps one input fast. This continue leaves the whole step,
                // so the byte that may remove the log callback is not read either.
                if (!w.glReady || ++frames > 8) continue;
                FFGLTextureStruct textures[2]{};
                for (FFGLTextureStruct& t : textures) {
                    // The picture size is drawn independently of the hardware size, so it may be
                    // zero or larger than the texture claims to be.
                    t.Width = in.u8() % 80;
                    t.Height = in.u8() % 80;
                    t.HardwareWidth = in.u8() % 100;
                    t.HardwareHeight = in.u8() % 100;
                    std::uint8_t h = in.u8() & 3;
                    // One handle in four is 0, one is a texture name this harness never made, and
                    // half are the real texture.
                    t.Handle = h == 0 ? 0 : h == 1 ? 987654u : w.inputTexture;
                }
                FFGLTextureStruct* array[4] = {(in.u8() & 3) ? &textures[0] : nullptr, &textures[1], nullptr, nullptr};
                ProcessOpenGLStruct frame{};
                // Usually 0 to 4, matching the four array slots, but sometimes any 32-bit number.
                // Code that walked the array up to such a count would read past its end.
                frame.numInputTextures = in.u8() & 3 ? in.u8() % 5 : in.u32();
                frame.inputTextures = (in.u8() & 7) ? array : nullptr;
                frame.HostFBO = (in.u8() & 7) ? w.target.fbo : 0;
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&frame), handle);
                break;
            }
            case FF_INSTANTIATE_GL: {
                // At most two created instances are alive at a time, which bounds memory and time.
                if (!w.glReady || created.size() >= 2) continue;
                // Braced initialisers are evaluated left to right, so the input bytes reach the
                // fields in a fixed order and replay alike.
                FFGLViewportStruct viewport{in.u8() % 8u, in.u8() % 8u, viewportExtent(in), viewportExtent(in)};
                // No handle is passed, since the instance does not exist yet.
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&viewport), nullptr);
                if (!failed(result) && result.PointerValue) created.push_back(result.PointerValue);
                break;
            }
            case FF_DEINSTANTIATE_GL: {
                if (!w.glReady) continue;
                result = plugMain(code, uintInput(0), handle);
                if (!failed(result)) {
                    // Kept so that later steps can call with a handle that is no longer valid.
                    stale.push_back(handle);
                    for (std::size_t i = 0; i < created.size(); ++i)
                        if (created[i] == handle) created.erase(created.begin() + static_cast<std::ptrdiff_t>(i));
                    // The next input then builds a new resident; until then, steps that choose it
                    // pass null.
                    if (handle == w.resident) w.resident = nullptr;
                }
                break;
            }
            case FF_RESIZE: {
                FFGLViewportStruct viewport{in.u8() % 8u, in.u8() % 8u, viewportExtent(in), viewportExtent(in)};
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&viewport), handle);
                break;
            }
            case FF_SET_TIME: {
                // Any bit pattern is possible here, including negative times, NaN and the
                // infinities.
                double seconds = in.f64();
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&seconds), handle);
                break;
            }
            case FF_SET_BEATINFO: {
                SetBeatinfoStruct beat{in.interestingFloat(), in.interestingFloat()};
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&beat), handle);
                break;
            }
            case FF_SET_HOSTINFO: {
                // Both texts live until the end of this case, so the pointers in the record
                // outlast the call.
                TextArg name{in.bytes(40)}, version{in.bytes(40)};
                std::uint8_t present = in.u8();
                // Bits 0 and 1 switch the two texts separately, so either can be null while the
                // other is present.
                SetHostinfoStruct host{name.get(present & 1), version.get(present & 2)};
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&host), handle);
                break;
            }
            case FF_GET_RANGE: {
                GetRangeStruct query{};
                query.parameterNumber = paramIndex(in);
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&query), handle);
                break;
            }
            case FF_GET_PARAM_GROUP: {
                char buffer[64] = {};
                GetParamGroupStruct query{};
                query.parameterNumber = paramIndex(in);
                query.stringBuffer.address = (in.u8() & 7) ? buffer : nullptr;
                // The stated size runs from 0 to 64 and never exceeds the real buffer, so an
                // overflow found here comes from a write beyond what was allowed.
                query.stringBuffer.maxToWrite = in.u8() % (sizeof buffer + 1);
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&query), handle);
                break;
            }
            case FF_GET_PARAMETER_ELEMENT_NAME:
            case FF_GET_PARAMETER_ELEMENT_VALUE: {
                // Mostly small element indices from 0 to 9, and for 16 byte values in 256 any
                // 32-bit index.
                GetParameterElementNameStruct query{paramIndex(in), in.u8() < 240 ? in.u8() % 10u : in.u32()};
                result = plugMain(code, nullRecord ? ptrInput(nullptr) : ptrInput(&query), handle);
                // Only the name query answers with text; the value query answers with a number,
                // which must not be followed as a pointer.
                if (code == FF_GET_PARAMETER_ELEMENT_NAME) touchText(result.PointerValue);
                break;
            }
            case FF_GET_PARAMETER_NAME:
            case FF_GET_PARAMETER_DISPLAY:
                result = plugMain(code, uintInput(paramIndex(in)), handle);
                touchText(result.PointerValue);
                break;
            case FF_GET_PARAMETER: {
                FFUInt32 index = paramIndex(in);
                result = plugMain(code, uintInput(index), handle);
                // For a numeric parameter the answer holds value bits, and reading those as an
                // address would crash.
                if (isTextIndex(w, index)) touchText(result.PointerValue);
                break;
            }
            case FF_GET_PARAMETER_DEFAULT: {
                FFUInt32 index = paramIndex(in);
                result = plugMain(code, uintInput(index), handle);
                if (isTextIndex(w, index)) touchText(result.PointerValue);
                break;
            }
            case FF_GET_INFO: {
                result = plugMain(code, uintInput(in.u32()), handle);
                check(result.PointerValue != nullptr, "plugin info present");
                PluginInfoStruct copy;
                // Copying the whole struct reads each of its bytes, so a record that is too short
                // or already freed shows up under ASan.
                std::memcpy(&copy, result.PointerValue, sizeof copy);
                break;
            }
            case FF_GET_EXTENDED_INFO: {
                result = plugMain(code, uintInput(in.u32()), handle);
                check(result.PointerValue != nullptr, "extended info present");
                const auto* ext = static_cast<const PluginExtendedInfoStruct*>(result.PointerValue);
                touchText(ext->Description);
                touchText(ext->About);
                break;
            }
            case FF_DEINITIALISE:
                // Rare: it drops the prototype, which the next query rebuilds.
                if ((in.u8() & 15) != 0) continue;
                result = plugMain(code, uintInput(0), handle);
                break;
            default:
                // The remaining codes, unknown ones included, get a bare integer: usually one
                // byte, sometimes a full 32-bit value.
                result = plugMain(code, uintInput(in.u8() < 200 ? in.u8() : in.u32()), handle);
                break;
        }
        (void)result;
        // About one step in 32 removes the callback, so the calls after it run with no log
        // receiver.
        if ((in.u8() & 31) == 0) SetLogCallback(nullptr);
    }

    // Destroyed handles were already erased from created, so each one left is live and must be
    // released successfully.
    for (FFInstanceID id : created) check(!failed(plugMain(FF_DEINSTANTIATE_GL, uintInput(0), id)), "teardown");
    if (w.glReady) {
        // glGetError returns one recorded error per call, so it is drained until empty; a leftover
        // would otherwise show up in the next input.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    SetLogCallback(nullptr);
    return 0;
}
