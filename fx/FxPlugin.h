// The base every effect of this library derives from. It turns the host's call-per-event
// interface into three hooks (build GL resources, release them, render a frame) plus ready-made
// per-frame state: clock, beat, input texture, host target, viewport and parameter values.
#pragma once
#include <cstdint>
#include <utility>

#include "ffgl/FFGLPlugin.h"
#include "fx/FrameClock.h"
#include "fx/FrameInput.h"
#include "fx/MonotonicClock.h"
#include "fx/ParamRegistry.h"
#include "fx/PluginDescriptor.h"
#include "gl/GL.h"

class ShaderProgram;

namespace fx {

class FxPlugin : public CFFGLPlugin {
public:
    explicit FxPlugin(const PluginDescriptor& descriptor);
    ~FxPlugin() override;

    FFResult InitGL(const FFGLViewportStruct* viewport) override;
    FFResult DeInitGL() override;
    const char* GetParameterDisplay(unsigned index) override;
    FFResult SetFloatParameter(unsigned index, float value) override;
    FFResult SetTextParameter(unsigned index, const char* text) override;
    float GetFloatParameter(unsigned index) override;
    const char* GetTextParameter(unsigned index) override;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;
    FFResult SetTime(double seconds) override;
    void SetBeatInfo(float bpm, float barPhase) override;
    FFResult Resize(const FFGLViewportStruct* viewport) override;

    // Not reachable through the host interface: replaces the time source of the frame clock
    // (seconds, any origin). An empty function restores the process-wide steady clock.
    void setClockSource(ClockSource source) { clockSource_ = std::move(source); }

    const PluginDescriptor& descriptor() const { return descriptor_; }
    const FrameClock& clock() const { return clock_; }
    const FrameInput& frameInput() const { return input_; }
    const FFGLViewportStruct& viewport() const { return viewport_; }
    bool glReady() const { return glReady_; }
    bool glFailed() const { return glFailed_; }

protected:
    virtual bool createGLResources() = 0;
    virtual void destroyGLResources() = 0;
    virtual void renderFrame() = 0;
    // Called when a text parameter's stored text changed.
    virtual void textParameterChanged(unsigned index) { (void)index; }

    // Parameter declarations (constructor only) and the registry the effect reads its values
    // from, through its own reading rules; see ParamRegistry.
    ParamRegistry& params() { return params_; }
    const ParamRegistry& params() const { return params_; }

    // Binds the host's framebuffer and this instance's viewport, as the frame's scope did on entry
    // (for a frame that drew into targets of its own first).
    void bindHostTarget() const;

    // Draws the attribute-less full-screen triangle with the program the caller made current;
    // sets its uRes (when present) to the frame viewport size.
    void drawFullscreen(ShaderProgram& program);

    GLuint vao() const { return vao_; }

private:
    double now() const;

    PluginDescriptor descriptor_;
    FFGLViewportStruct viewport_{0, 0, 0, 0};
    FrameClock clock_;
    FrameInput input_;
    GLuint vao_ = 0;
    bool glReady_ = false;
    bool glFailed_ = false;
    ParamRegistry params_;
    ClockSource clockSource_;
};

}  // namespace fx
