// plugMain: decodes the host's function codes into calls on the prototype or on an instance.
// Nothing thrown inside ever crosses this boundary, and every malformed call gets FF_FAIL.
#include <cstring>
#include <memory>

#include "ffgl/FFGL.h"
#include "ffgl/FFGLPlugin.h"
#include "ffgl/GLLoader.h"
#include "ffgl/InstanceRegistry.h"
#include "ffgl/PluginInfo.h"

namespace {

using ffgl::InstanceRegistry;
using ffgl::ParamInfo;

// Set once the dispatcher's own entry-point load succeeded; a failed attempt is retried at the
// next instantiation, since hosts may call it before their context is complete.
bool gGLEntryPointsLoaded = false;

// Every result starts with all 8 bytes cleared: hosts read 32-bit answers from the low half only
// and some compare the whole register.
FFMixed uintResult(FFUInt32 value) {
    FFMixed r;
    r.PointerValue = nullptr;
    r.UIntValue = value;
    return r;
}
FFMixed failResult() { return uintResult(FF_FAIL); }
FFMixed pointerResult(const void* p) {
    FFMixed r;
    r.PointerValue = const_cast<void*>(p);
    return r;
}
FFMixed floatResult(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return uintResult(bits);
}
FFMixed statusResult(FFResult code) { return uintResult(code); }

float floatFromBits(FFUInt32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const ParamInfo* prototypeParam(FFUInt32 index) {
    CFFGLPlugin* proto = InstanceRegistry::process().prototype();
    return proto ? proto->GetParamInfo(index) : nullptr;
}

FFMixed getCapability(FFUInt32 cap) {
    if (cap != FF_CAP_SET_TIME && cap != FF_CAP_MINIMUM_INPUT_FRAMES && cap != FF_CAP_MAXIMUM_INPUT_FRAMES)
        return uintResult(FF_UNSUPPORTED);
    CFFGLPlugin* proto = InstanceRegistry::process().prototype();
    if (!proto) return failResult();
    switch (cap) {
        case FF_CAP_SET_TIME:
            return uintResult(proto->IsTimeSupported() ? FF_SUPPORTED : FF_UNSUPPORTED);
        case FF_CAP_MINIMUM_INPUT_FRAMES:
            return uintResult(proto->GetMinInputs());
        default:
            return uintResult(proto->GetMaxInputs());
    }
}

FFMixed getDefault(FFUInt32 index) {
    const ParamInfo* p = prototypeParam(index);
    if (!p) return failResult();
    if (ffgl::isTextType(p->type)) return pointerResult(p->defaultText.c_str());
    return floatResult(p->defaultValue);
}

FFMixed getRange(GetRangeStruct* query) {
    if (!query) return failResult();
    const ParamInfo* p = prototypeParam(query->parameterNumber);
    if (!p) return failResult();
    query->range = p->range;
    return statusResult(FF_SUCCESS);
}

const ffgl::ParamElement* element(FFUInt32 index, FFUInt32 elementIndex) {
    const ParamInfo* p = prototypeParam(index);
    if (!p || elementIndex >= p->elements.size()) return nullptr;
    return &p->elements[elementIndex];
}

FFMixed getGroup(GetParamGroupStruct* query) {
    if (!query || !query->stringBuffer.address || query->stringBuffer.maxToWrite == 0) return failResult();
    const ParamInfo* p = prototypeParam(query->parameterNumber);
    if (!p) return failResult();
    // The host zeroes its buffer and leaves room for the terminator; we write none.
    std::size_t n = p->group.size();
    if (n > query->stringBuffer.maxToWrite) n = query->stringBuffer.maxToWrite;
    std::memcpy(query->stringBuffer.address, p->group.data(), n);
    return statusResult(FF_SUCCESS);
}

FFMixed setParameter(CFFGLPlugin& instance, const SetParameterStruct* record) {
    if (!record) return failResult();
    const ParamInfo* p = instance.GetParamInfo(record->ParameterNumber);
    if (p && ffgl::isTextType(p->type))
        return statusResult(instance.SetTextParameter(
            record->ParameterNumber, static_cast<const char*>(record->NewParameterValue.PointerValue)));
    return statusResult(
        instance.SetFloatParameter(record->ParameterNumber, floatFromBits(record->NewParameterValue.UIntValue)));
}

FFMixed getParameter(CFFGLPlugin& instance, FFUInt32 index) {
    const ParamInfo* p = instance.GetParamInfo(index);
    if (p && ffgl::isTextType(p->type)) return pointerResult(instance.GetTextParameter(index));
    return floatResult(instance.GetFloatParameter(index));
}

// Every registered default goes through the new instance's own setters, so the instance starts
// in exactly the state a host would produce by setting each value.
bool pushDefaults(CFFGLPlugin& instance) {
    for (unsigned i = 0; i < instance.GetNumParams(); ++i) {
        const ParamInfo* p = instance.GetParamInfo(i);
        FFResult r = ffgl::isTextType(p->type) ? instance.SetTextParameter(i, p->defaultText.c_str())
                                               : instance.SetFloatParameter(i, p->defaultValue);
        if (r == FF_FAIL) return false;
    }
    return true;
}

FFMixed instantiate(const FFGLViewportStruct* viewport) {
    if (!viewport) return failResult();
    InstanceRegistry& registry = InstanceRegistry::process();
    if (!registry.prototype()) return failResult();
    std::unique_ptr<CFFGLPlugin> instance(InstanceRegistry::create());
    if (!instance || !pushDefaults(*instance)) return failResult();
    if (!gGLEntryPointsLoaded) gGLEntryPointsLoaded = ffgl::loadGLEntryPoints(nullptr);
    if (!gGLEntryPointsLoaded) return failResult();
    FFResult r = FF_FAIL;
    try {
        r = instance->InitGL(viewport);
    } catch (...) {
        r = FF_FAIL;
    }
    if (r != FF_SUCCESS) {
        try {
            instance->DeInitGL();
        } catch (...) {
        }
        return failResult();
    }
    CFFGLPlugin* handle = instance.release();
    registry.add(handle);
    return pointerResult(handle);
}

FFMixed deinstantiate(CFFGLPlugin& instance) {
    // The instance goes whatever its teardown reports, so a handle is never half alive.
    try {
        instance.DeInitGL();
    } catch (...) {
    }
    InstanceRegistry::process().destroy(&instance);
    return statusResult(FF_SUCCESS);
}

// Codes that need a live instance.
FFMixed dispatchInstance(FFUInt32 code, FFMixed input, CFFGLPlugin& instance) {
    switch (code) {
        case FF_GET_PARAMETER_DISPLAY:
            return pointerResult(instance.GetParameterDisplay(input.UIntValue));
        case FF_SET_PARAMETER:
            return setParameter(instance, static_cast<const SetParameterStruct*>(input.PointerValue));
        case FF_GET_PARAMETER:
            return getParameter(instance, input.UIntValue);
        case FF_GET_INPUT_STATUS:
            return statusResult(instance.GetInputStatus(input.UIntValue));
        case FF_PROCESS_OPENGL:
            return statusResult(instance.ProcessOpenGL(static_cast<ProcessOpenGLStruct*>(input.PointerValue)));
        case FF_DEINSTANTIATE_GL:
            return deinstantiate(instance);
        case FF_SET_TIME: {
            const double* seconds = static_cast<const double*>(input.PointerValue);
            if (!seconds) return failResult();
            return statusResult(instance.SetTime(*seconds));
        }
        case FF_CONNECT:
            return statusResult(instance.Connect());
        case FF_DISCONNECT:
            return statusResult(instance.Disconnect());
        case FF_RESIZE:
            return statusResult(instance.Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
        case FF_SET_BEATINFO: {
            const SetBeatinfoStruct* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
            if (!beat) return failResult();
            instance.SetBeatInfo(beat->bpm, beat->barPhase);
            return statusResult(FF_SUCCESS);
        }
        case FF_SET_HOSTINFO: {
            const SetHostinfoStruct* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
            if (host) instance.SetHostInfo(host->name, host->version);
            return statusResult(FF_SUCCESS);
        }
        case FF_SET_SAMPLERATE:
            instance.SetSampleRate(input.UIntValue);
            return statusResult(FF_SUCCESS);
        case FF_GET_PARAMETER_EVENTS: {
            // No parameter of ours ever changes by itself, so no event is ever pending: the count
            // asked for is 0, and a buffer receives nothing.
            auto* query = static_cast<GetParamEventsStruct*>(input.PointerValue);
            if (!query) return failResult();
            query->numEvents = 0;
            return statusResult(FF_SUCCESS);
        }
        default:
            return failResult();
    }
}

// The codes tagged [instance] beside the function codes in ffgl/FFGL.h: nothing answers them without
// a live handle (visibility answers either way, so it is not among them).
bool needsInstance(FFUInt32 code) {
    switch (code) {
        case FF_GET_PARAMETER_DISPLAY:
        case FF_SET_PARAMETER:
        case FF_GET_PARAMETER:
        case FF_GET_INPUT_STATUS:
        case FF_PROCESS_OPENGL:
        case FF_DEINSTANTIATE_GL:
        case FF_SET_TIME:
        case FF_CONNECT:
        case FF_DISCONNECT:
        case FF_RESIZE:
        case FF_SET_BEATINFO:
        case FF_SET_HOSTINFO:
        case FF_SET_SAMPLERATE:
        case FF_GET_PARAMETER_EVENTS:
            return true;
        default:
            return false;
    }
}

FFMixed dispatch(FFUInt32 code, FFMixed input, FFInstanceID instanceID) {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::registered();
    if (!info) return failResult();
    InstanceRegistry& registry = InstanceRegistry::process();

    if (needsInstance(code)) {
        CFFGLPlugin* instance = registry.find(instanceID);
        if (!instance) return failResult();
        return dispatchInstance(code, input, *instance);
    }

    switch (code) {
        case FF_GET_INFO:
            return pointerResult(info->GetPluginInfo());
        case FF_INITIALISE_V2:
            return statusResult(registry.prototype() ? FF_SUCCESS : FF_FAIL);
        case FF_DEINITIALISE:
            // Instances the host still holds stay valid until it deinstantiates them.
            registry.destroyPrototype();
            return statusResult(FF_SUCCESS);
        case FF_GET_NUM_PARAMETERS: {
            CFFGLPlugin* proto = registry.prototype();
            return proto ? uintResult(proto->GetNumParams()) : failResult();
        }
        case FF_GET_PARAMETER_NAME: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return pointerResult(p ? p->name.c_str() : nullptr);
        }
        case FF_GET_PARAMETER_DEFAULT:
            return getDefault(input.UIntValue);
        case FF_GET_PLUGIN_CAPS:
            return getCapability(input.UIntValue);
        case FF_GET_EXTENDED_INFO:
            return pointerResult(info->GetPluginExtendedInfo());
        case FF_GET_PARAMETER_TYPE: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return p ? uintResult(p->type) : failResult();
        }
        case FF_INSTANTIATE_GL:
            return instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
        case FF_GET_NUM_PARAMETER_ELEMENTS: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return p ? uintResult(static_cast<FFUInt32>(p->elements.size())) : failResult();
        }
        case FF_GET_PARAMETER_USAGE: {
            const ParamInfo* p = prototypeParam(input.UIntValue);
            return p ? uintResult(p->usage) : failResult();
        }
        case FF_GET_PARAMETER_ELEMENT_NAME: {
            const auto* q = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
            const ffgl::ParamElement* e = q ? element(q->ParameterNumber, q->ElementNumber) : nullptr;
            return pointerResult(e ? e->name.c_str() : nullptr);
        }
        case FF_GET_PARAMETER_ELEMENT_VALUE: {
            const auto* q = static_cast<const GetParameterElementValueStruct*>(input.PointerValue);
            const ffgl::ParamElement* e = q ? element(q->ParameterNumber, q->ElementNumber) : nullptr;
            return e ? floatResult(e->value) : failResult();
        }
        case FF_GET_RANGE:
            return getRange(static_cast<GetRangeStruct*>(input.PointerValue));
        case FF_GET_PRAMETER_VISIBILITY: {
            // An instance handle, when given and live, answers for itself; otherwise the prototype.
            CFFGLPlugin* owner = registry.find(instanceID);
            if (!owner) owner = registry.prototype();
            if (!owner || !owner->GetParamInfo(input.UIntValue)) return failResult();
            return uintResult(owner->IsParameterVisible(input.UIntValue) ? FF_TRUE : FF_FALSE);
        }
        case FF_GET_PARAM_GROUP:
            return getGroup(static_cast<GetParamGroupStruct*>(input.PointerValue));
        case FF_GET_PLUGIN_SHORT_NAME:
            return pointerResult(nullptr);  // no short name: the host shows the full one
        default:                            // FF_INITIALISE (the 1.x entry) and every code this plugin does not speak
            return failResult();
    }
}

}  // namespace

FF_EXPORT FFMixed FF_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) {
    try {
        return dispatch(functionCode, inputValue, instanceID);
    } catch (...) {
        return failResult();
    }
}
