// The per-instance face of a plugin: the operations the dispatcher forwards host calls to.
// Defaults are the quiet answers a host expects from a plugin that does not care about a call.
#pragma once
#include "ffgl/FFGL.h"
#include "ffgl/PluginManager.h"

class CFFGLPlugin : public CFFGLPluginManager {
public:
    explicit CFFGLPlugin(bool supportTopLeftTextureOrientation = false) {
        SetTopLeftTextureOrientationSupported(supportTopLeftTextureOrientation);
    }
    ~CFFGLPlugin() override = default;

    // GL life cycle; the context is current in all three.
    virtual FFResult InitGL(const FFGLViewportStruct* viewport) {
        (void)viewport;
        return FF_SUCCESS;
    }
    virtual FFResult DeInitGL() { return FF_SUCCESS; }

    // Parameter traffic. Returned texts stay valid until the next call that may change them.
    virtual const char* GetParameterDisplay(unsigned index) {
        (void)index;
        return "";
    }
    virtual FFResult SetFloatParameter(unsigned index, float value) {
        (void)index;
        (void)value;
        return FF_FAIL;
    }
    virtual FFResult SetTextParameter(unsigned index, const char* text) {
        (void)index;
        (void)text;
        return FF_FAIL;
    }
    virtual float GetFloatParameter(unsigned index) {
        (void)index;
        return 0.0f;
    }
    virtual const char* GetTextParameter(unsigned index) {
        (void)index;
        return "";
    }

    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) = 0;
    virtual FFResult SetTime(double seconds) {
        (void)seconds;
        return FF_SUCCESS;
    }
    virtual void SetBeatInfo(float bpm, float barPhase) {
        (void)bpm;
        (void)barPhase;
    }
    virtual void SetHostInfo(const char* name, const char* version) {
        (void)name;
        (void)version;
    }
    virtual void SetSampleRate(unsigned rate) { (void)rate; }
    // 1 (in use) for an input below the maximum input count, FF_FAIL otherwise.
    virtual FFResult GetInputStatus(unsigned input) {
        return input < GetMaxInputs() ? static_cast<FFResult>(FF_INPUT_INUSE) : static_cast<FFResult>(FF_FAIL);
    }
    virtual FFResult Connect() { return FF_SUCCESS; }
    virtual FFResult Disconnect() { return FF_SUCCESS; }
    virtual bool IsParameterVisible(unsigned index) {
        const ffgl::ParamInfo* p = GetParamInfo(index);
        return p && p->visible;
    }
    virtual FFResult Resize(const FFGLViewportStruct* viewport) {
        (void)viewport;
        return FF_SUCCESS;
    }
};
