#include "fx/FxPlugin.h"

#include <cmath>

#include "ffgl/GLLoader.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "gl/GlScope.h"
#include "gl/GlState.h"
#include "gl/ShaderProgram.h"

namespace fx {

namespace {
// Set once this base loaded the GL entry points in this process; never cleared.
bool gGlewReady = false;

// Setup and teardown come without a host framebuffer, so they end on what was bound when they
// began; asking GL once there is off the frame path.
GlTarget readCurrentTarget() {
    GLint fbo = 0;
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, vp);
    return GlTarget{static_cast<GLuint>(fbo), vp[0], vp[1], vp[2], vp[3]};
}

GlTarget hostTarget(GLuint framebuffer, const FFGLViewportStruct& viewport) {
    return GlTarget{framebuffer, static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
                    static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height)};
}
}  // namespace

FxPlugin::FxPlugin(const PluginDescriptor& descriptor) : CFFGLPlugin(false), descriptor_(descriptor), params_(*this) {
    unsigned inputs = descriptor.kind == kPluginKindSource ? 0u : 1u;
    SetMinInputs(inputs);
    SetMaxInputs(inputs);
    SetTimeSupported(true);
}

FxPlugin::~FxPlugin() = default;

double FxPlugin::now() const { return clockSource_ ? clockSource_() : monotonicSeconds(); }

FFResult FxPlugin::InitGL(const FFGLViewportStruct* viewport) {
    if (viewport) viewport_ = *viewport;
    const GlTarget saved = readCurrentTarget();
    if (!gGlewReady) {
        if (!ffgl::loadGLEntryPoints(nullptr)) return FF_FAIL;  // the loader logged why
        gGlewReady = true;
    }
    // Errors pending now are the host's, left behind before it called us; ours are the ones
    // raised after this point, and a stale one must not fail this instance's setup.
    discardGLErrors();
    const GlScope scope(saved);
    ensureVertexArray(vao_);
    glReady_ = true;
    glFailed_ = !createGLResources();
    if (glFailed_) core::logMessage(msg::kGlInitFailed, descriptor_.name ? descriptor_.name : "");
    return FF_SUCCESS;
}

FFResult FxPlugin::DeInitGL() {
    if (glReady_) {
        const GlScope scope(readCurrentTarget());
        destroyGLResources();
        deleteVertexArray(vao_);
    }
    glReady_ = false;
    return FF_SUCCESS;
}

const char* FxPlugin::GetParameterDisplay(unsigned index) { return params_.display(index); }

FFResult FxPlugin::SetFloatParameter(unsigned index, float value) { return params_.setFloat(index, value); }

FFResult FxPlugin::SetTextParameter(unsigned index, const char* text) {
    bool changed = false;
    FFResult r = params_.setText(index, text, changed);
    if (changed) textParameterChanged(index);
    return r;
}

float FxPlugin::GetFloatParameter(unsigned index) { return params_.getFloat(index); }

const char* FxPlugin::GetTextParameter(unsigned index) { return params_.getText(index); }

FFResult FxPlugin::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    if (!frame || !glReady_) return FF_FAIL;
    input_.hostFBO = frame->HostFBO;
    input_.frameViewport = FrameViewport{viewport_.x, viewport_.y, viewport_.width, viewport_.height};
    // GL reads sizes as signed: a host's 0x80000000 or more would be a negative size, not a big one.
    const std::uint32_t maxSize = 0x7FFFFFFFu;
    if (viewport_.width == 0 || viewport_.height == 0 || viewport_.width > maxSize || viewport_.height > maxSize)
        return FF_FAIL;

    input_.inputTexture = 0;
    input_.maxU = 1.0f;
    input_.maxV = 1.0f;
    if (frame->numInputTextures >= 1 && frame->inputTextures && frame->inputTextures[0]) {
        const FFGLTextureStruct& t = *frame->inputTextures[0];
        input_.inputTexture = t.Handle;
        input_.maxU = t.HardwareWidth ? static_cast<float>(t.Width) / static_cast<float>(t.HardwareWidth) : 1.0f;
        input_.maxV = t.HardwareHeight ? static_cast<float>(t.Height) / static_cast<float>(t.HardwareHeight) : 1.0f;
    }

    clock_.advanceTime(now());
    clock_.advanceBeat();

    {
        // Binds the host target; its end leaves the neutral state the host expects back.
        const GlScope scope(hostTarget(input_.hostFBO, viewport_));
        if (glFailed_) {
            // A clear ignores the viewport: without the scissor it would wipe all of the host's
            // framebuffer, not just the part this instance draws. The scope's end disables it.
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y),
                      static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        } else {
            renderFrame();
        }
    }
    clock_.frameCount += 1;
    return FF_SUCCESS;
}

void FxPlugin::bindHostTarget() const { bindGlTarget(hostTarget(input_.hostFBO, viewport_)); }

FFResult FxPlugin::SetTime(double seconds) {
    (void)seconds;  // the frame clock runs on the monotonic clock
    return FF_SUCCESS;
}

void FxPlugin::SetBeatInfo(float bpm, float barPhase) { clock_.setBeatInfo(bpm, barPhase); }

FFResult FxPlugin::Resize(const FFGLViewportStruct* viewport) {
    if (viewport) viewport_ = *viewport;
    return FF_SUCCESS;
}

void FxPlugin::drawFullscreen(ShaderProgram& program) {
    GLint uRes = program.uniformLocation("uRes");
    if (uRes >= 0)
        glUniform2f(uRes, static_cast<float>(input_.frameViewport.width),
                    static_cast<float>(input_.frameViewport.height));
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

}  // namespace fx
