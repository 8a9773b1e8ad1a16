// Binary interface between an FFGL 2.1 host and this library: function codes, records, constants.
// Layouts are fixed by the standard for 64-bit targets; the static_asserts keep them honest.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define FF_EXPORT extern "C" __declspec(dllexport)
#define FF_CALL __stdcall
#else
#define FF_EXPORT extern "C" __attribute__((visibility("default")))
#define FF_CALL
#endif

using FFUInt32 = std::uint32_t;
using FFUInt64 = std::uint64_t;
using FFResult = FFUInt32;
using FFInstanceID = void*;

union FFMixed {
    FFUInt32 UIntValue;
    void* PointerValue;
};
static_assert(sizeof(FFMixed) == 8 && alignof(FFMixed) == 8, "FFMixed is one 8-byte register");

enum : FFUInt32 {
    FF_SUCCESS = 0,
    FF_FAIL = 0xFFFFFFFFu,
    FF_TRUE = 1,
    FF_FALSE = 0,
    FF_SUPPORTED = 1,
    FF_UNSUPPORTED = 0,
};

// Function codes (first argument of plugMain). Each code carries the threads and the lifecycle
// state it may be called in, as hosts keep them and as ffgl/Dispatcher.cpp relies on them:
//   [library]   runs alone: the host overlaps it with no other call of this library, so the
//               prototype it makes or drops is not locked.
//   [metadata]  any thread, beside any other call, instances' included: reads only the prototype.
//               The first one may have to build the prototype, and so runs alone like [library].
//   [instance]  one call at a time per instance, on a thread with that instance's GL context
//               current. Other instances may be driven in parallel, each on its own thread and
//               context; instances share only read-only state (prototype metadata, GL entry
//               points, the log callback).
//   [lifecycle] instantiate and deinstantiate: with that instance's GL context current. The host
//               serialises them with each other (the first loads GL entry points process-wide),
//               but other instances may render meanwhile: the set of live handles is locked.
// A handle is valid from the return of FF_INSTANTIATE_GL until FF_DEINSTANTIATE_GL; a call on it
// that overlaps its own deinstantiation is a host error.
enum : FFUInt32 {
    FF_GET_INFO = 0,                      // [metadata] static record, answered even before initialising
    FF_INITIALISE = 1,                    // [metadata] FFGL 1.x: always fails, which tells old hosts to skip us
    FF_DEINITIALISE = 2,                  // [library] drops the prototype; live instances stay valid
    FF_GET_NUM_PARAMETERS = 4,            // [metadata]
    FF_GET_PARAMETER_NAME = 5,            // [metadata]
    FF_GET_PARAMETER_DEFAULT = 6,         // [metadata]
    FF_GET_PARAMETER_DISPLAY = 7,         // [instance]
    FF_SET_PARAMETER = 8,                 // [instance]
    FF_GET_PARAMETER = 9,                 // [instance]
    FF_GET_PLUGIN_CAPS = 10,              // [metadata]
    FF_GET_EXTENDED_INFO = 13,            // [metadata]
    FF_GET_PARAMETER_TYPE = 15,           // [metadata]
    FF_GET_INPUT_STATUS = 16,             // [instance]
    FF_PROCESS_OPENGL = 17,               // [instance] draws into the host's framebuffer
    FF_INSTANTIATE_GL = 18,               // [lifecycle] creates the handle
    FF_DEINSTANTIATE_GL = 19,             // [lifecycle] [instance] on its handle; ends it
    FF_SET_TIME = 20,                     // [instance]
    FF_CONNECT = 21,                      // [instance]
    FF_DISCONNECT = 22,                   // [instance]
    FF_RESIZE = 23,                       // [instance]
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,   // [metadata]
    FF_GET_PARAMETER_USAGE = 32,          // [metadata]
    FF_GET_PLUGIN_SHORT_NAME = 33,        // [metadata]
    FF_INITIALISE_V2 = 34,                // [library] makes the prototype
    FF_GET_PARAMETER_ELEMENT_NAME = 35,   // [metadata]
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,  // [metadata]
    FF_SET_BEATINFO = 38,                 // [instance]
    FF_SET_HOSTINFO = 39,                 // [instance]
    FF_SET_SAMPLERATE = 40,               // [instance]
    FF_GET_RANGE = 41,                    // [metadata]
    FF_GET_PRAMETER_VISIBILITY = 45,      // [metadata]; [instance] given a handle. The standard's spelling
    FF_GET_PARAMETER_EVENTS = 46,         // [instance]
    FF_GET_PARAM_GROUP = 50,              // [metadata]
};

// Capability codes (input of FF_GET_PLUGIN_CAPS).
enum : FFUInt32 {
    FF_CAP_SET_TIME = 5,
    FF_CAP_MINIMUM_INPUT_FRAMES = 10,
    FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
    FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

// Plugin types.
enum : FFUInt32 { FF_EFFECT = 0, FF_SOURCE = 1, FF_MIXER = 2 };

// Parameter types.
enum : FFUInt32 {
    FF_TYPE_BOOLEAN = 0,
    FF_TYPE_EVENT = 1,
    FF_TYPE_RED = 2,
    FF_TYPE_GREEN = 3,
    FF_TYPE_BLUE = 4,
    FF_TYPE_XPOS = 5,
    FF_TYPE_YPOS = 6,
    FF_TYPE_STANDARD = 10,
    FF_TYPE_OPTION = 11,
    FF_TYPE_BUFFER = 12,
    FF_TYPE_INTEGER = 13,
    FF_TYPE_FILE = 14,
    FF_TYPE_TEXT = 100,
};

enum : FFUInt32 { FF_INPUT_NOTINUSE = 0, FF_INPUT_INUSE = 1 };
enum : FFUInt32 { FF_USAGE_STANDARD = 0, FF_USAGE_FFT = 1 };

struct PluginInfoStruct {
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4];  // no terminator
    char PluginName[16];     // no terminator
    FFUInt32 PluginType;
};
static_assert(sizeof(PluginInfoStruct) == 32, "PluginInfoStruct layout");
static_assert(offsetof(PluginInfoStruct, PluginName) == 12, "PluginInfoStruct layout");

struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};
static_assert(sizeof(PluginExtendedInfoStruct) == 40, "PluginExtendedInfoStruct layout");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32, "layout");

struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
};
static_assert(sizeof(SetParameterStruct) == 16 && offsetof(SetParameterStruct, NewParameterValue) == 8,
              "SetParameterStruct layout");

struct FFGLViewportStruct {
    std::uint32_t x, y, width, height;
};
static_assert(sizeof(FFGLViewportStruct) == 16, "FFGLViewportStruct layout");

struct FFGLTextureStruct {
    FFUInt32 Width;
    FFUInt32 Height;
    FFUInt32 HardwareWidth;
    FFUInt32 HardwareHeight;
    std::uint32_t Handle;
};
static_assert(sizeof(FFGLTextureStruct) == 20, "FFGLTextureStruct layout");

struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    std::uint32_t HostFBO;
};
static_assert(sizeof(ProcessOpenGLStruct) == 24 && offsetof(ProcessOpenGLStruct, HostFBO) == 16,
              "ProcessOpenGLStruct layout");

struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};
static_assert(sizeof(SetBeatinfoStruct) == 8, "SetBeatinfoStruct layout");

struct SetHostinfoStruct {
    const char* name;
    const char* version;
};
static_assert(sizeof(SetHostinfoStruct) == 16, "SetHostinfoStruct layout");

struct RangeStruct {
    float min, max;
};
struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};
static_assert(sizeof(GetRangeStruct) == 12, "GetRangeStruct layout");

struct StringBufferStruct {
    char* address;
    FFUInt32 maxToWrite;
};
struct GetParamGroupStruct {
    FFUInt32 parameterNumber;
    StringBufferStruct stringBuffer;
};
static_assert(sizeof(GetParamGroupStruct) == 24 && offsetof(GetParamGroupStruct, stringBuffer) == 8,
              "GetParamGroupStruct layout");

struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};
struct GetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};
static_assert(sizeof(GetParameterElementNameStruct) == 8, "element record layout");

struct ParamEventStruct {
    FFUInt32 ParameterNumber;
    std::uint64_t eventFlags;
};
static_assert(sizeof(ParamEventStruct) == 16 && offsetof(ParamEventStruct, eventFlags) == 8, "ParamEventStruct layout");

// In: capacity of events. Out: pending events (events null) or events written.
struct GetParamEventsStruct {
    FFUInt32 numEvents;
    ParamEventStruct* events;
};
static_assert(sizeof(GetParamEventsStruct) == 16 && offsetof(GetParamEventsStruct, events) == 8,
              "GetParamEventsStruct layout");

using PFNLog = void(FF_CALL*)(const char* message);

// Threads and lifecycle state: those of the function code (the tags above).
FF_EXPORT FFMixed FF_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
// [library] before any instance exists; the plugin may then log from any thread.
FF_EXPORT void FF_CALL SetLogCallback(PFNLog logCallback);
