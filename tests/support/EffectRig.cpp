/*
 * Drives effect instances through one process-wide host while also keeping a direct pointer to the
 * effect object, needed for its clock, its glyph atlas and its background-work check. A run's
 * constructor makes the instance and its framebuffer, upload() fills the input texture, and step()
 * renders one frame from it and advances the counter the clock reads. The two settle functions
 * poll against a one-minute deadline and return false at once when there is no effect.
 */
#include "tests/support/EffectRig.h"

#include <chrono>
#include <thread>

#include "ffgl/InstanceRegistry.h"
#include "gl/GL.h"
#include "plugin/Sentrylume.h"
#include "tests/support/EffectOptions.h"
#include "tests/support/PluginScope.h"

namespace testrig {

ffglhost::FfglHost& host() {
    // Never destroyed: instances a failed test leaves behind stay valid until the process ends.
    static ffglhost::FfglHost* h = [] {
        auto* created = new ffglhost::FfglHost();
        if (created->attach(&scopedPlugMain, &SetLogCallback)) created->initialise();
        return created;
    }();
    return *h;
}

// Without a shared context the run stays empty: no instance and no framebuffer, so ready() is
// false and step() answers FF_FAIL.
EffectRun::EffectRun(int width, int height) : width_(width), height_(height) {
    if (!testgl::sharedContext()) return;
    instance_ = host().instantiate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    effect_ = dynamic_cast<Sentrylume*>(ffgl::InstanceRegistry::process().find(instance_));
    // The lambda holds `this`, so the run must keep its address and outlive the instance. Time
    // comes from the frame counter alone: frame 90 reads as 1.5 s.
    if (effect_) effect_->setClockSource([this] { return static_cast<double>(frame_) / 60.0; });
    target_.create(width, height);
}

EffectRun::~EffectRun() {
    if (instance_) host().deinstantiate(instance_);
    if (input_) glDeleteTextures(1, &input_);
    if (target_.fbo) target_.release();
}

bool EffectRun::option(const std::string& name, const std::string& label) const {
    return host().setOption(instance_, name, label);
}
bool EffectRun::value(const std::string& name, float v) const { return host().setFloat(instance_, name, v); }
bool EffectRun::allToggles(const char* label) const { return testfx::setAllHudToggles(host(), instance_, label); }
bool EffectRun::look(int look) const { return testfx::selectLook(host(), instance_, look); }
FFUInt32 EffectRun::beat(float bpm, float barPhase) const { return host().setBeatInfo(instance_, bpm, barPhase); }

void EffectRun::upload(const Picture& picture) {
    // A new texture is made only for the first picture or a changed size; otherwise the existing
    // one is refilled.
    if (!input_ || picture.width != inputWidth_ || picture.height != inputHeight_) {
        if (input_) glDeleteTextures(1, &input_);
        input_ = testgl::makeTexture(picture.width, picture.height, picture.rgba);
        inputWidth_ = picture.width;
        inputHeight_ = picture.height;
    } else {
        testgl::uploadTexture(input_, picture.width, picture.height, picture.rgba);
    }
}

FFUInt32 EffectRun::step() {
    if (!instance_) return FF_FAIL;
    // The host's framebuffer is bound when it calls the effect, as in a host's own render loop.
    glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
    glViewport(0, 0, width_, height_);
    ffglhost::InputTexture in;
    in.handle = input_;
    in.width = static_cast<std::uint32_t>(inputWidth_);
    in.height = static_cast<std::uint32_t>(inputHeight_);
    const FFUInt32 result = host().processFrame(instance_, input_ ? &in : nullptr, target_.fbo);
    // Counted after the call, so the first frame is drawn at time 0, and counted even when the
    // call fails.
    ++frame_;
    return result;
}

bool EffectRun::settleGlyphs() {
    if (!effect_) return false;
    auto& atlas = const_cast<TextAtlas&>(effect_->textAtlas());
    // The sleep only paces the loop; the deadline is for a worker that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        atlas.update();
        if (atlas.pendingGlyphs() == 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool EffectRun::settleBackgroundWork() {
    if (!effect_) return false;
    // A slow build (sanitizers, a loaded machine) may still be compiling when the warm-up ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!effect_->backgroundWorkDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Frames run while waiting move the clock too, so frame() afterwards depends on how long
        // the work took.
        step();
        glFinish();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 3; ++i) {
        step();
        glFinish();
    }
    return true;
}

}  // namespace testrig
