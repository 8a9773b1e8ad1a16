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

// The call contract of these codes, as hosts keep it and as ffgl/Dispatcher.cpp relies on it.
// - Library calls (34 initialise, 2 deinitialise) and the first query that builds the prototype
//   run alone, never alongside another call: the prototype is not locked. Instances still alive
//   at 2 stay valid.
// - Metadata queries without an instance (0, 4, 5, 6, 10, 13, 15, 31, 32, 33, 35, 36, 41, 45, 50)
//   only read the prototype and may run on any thread, alongside each other and instance calls.
// - Instantiate (18) and deinstantiate (19) run with that instance's GL context current. The host
//   serialises them with each other (the first one loads GL entry points process-wide), but they
//   may run while other instances render on other threads: the set of live handles is locked.
// - Calls on one instance (7, 8, 9, 16, 17, 19-23, 38-40, 45 and 46 with its handle) come one at
//   a time, on a thread with that instance's context current. Different instances may be driven
//   in parallel, each on its own thread and context; they share only read-only state (prototype
//   metadata, GL entry points, the log callback).
// - A handle is valid from the return of 18 until 19; a call on it that overlaps its own 19 is a
//   host error.
// - SetLogCallback comes before instances exist; messages may then be logged from any thread.

// Function codes (first argument of plugMain).
enum : FFUInt32 {
    FF_GET_INFO = 0,
    FF_INITIALISE = 1,  // FFGL 1.x: always fails, which tells old hosts to skip us
    FF_DEINITIALISE = 2,
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_GET_EXTENDED_INFO = 13,
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_INPUT_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_BEATINFO = 38,
    FF_SET_HOSTINFO = 39,
    FF_SET_SAMPLERATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_PRAMETER_VISIBILITY = 45,  // the standard's own spelling
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_PARAM_GROUP = 50,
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

FF_EXPORT FFMixed FF_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
FF_EXPORT void FF_CALL SetLogCallback(PFNLog logCallback);
