/*
 * Runs the linked-in effect through the host interface and feeds it painted pictures on a clock it
 * steps itself. open() must have returned true before frame() is used. close() undoes whatever
 * open() managed to set up, and the destructor calls it too.
 */
#include "tests/perf/EffectRig.h"

#include "ffgl/InstanceRegistry.h"
#include "fx/FxPlugin.h"

#include "tests/perf/FullHud.h"
#include "tests/perf/PluginScope.h"

namespace perf {

EffectRig::~EffectRig() { close(); }

bool EffectRig::open(int width, int height, std::string& error) {
    testgl::HeadlessGL* gl = testgl::sharedContext();
    if (!gl) {
        error = "no headless GL context";
        return false;
    }
    if (!host_.attach(&scopedPlugMain, &SetLogCallback)) {
        error = "cannot attach the linked-in effect: " + host_.error();
        return false;
    }
    if (host_.initialise() != FF_SUCCESS) {
        error = "the effect refused to initialise";
        return false;
    }
    // Recorded only after success, so close() never deinitialises an effect that refused to start.
    initialised_ = true;
    instance_ = host_.instantiate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!instance_) {
        error = "instantiate failed";
        return false;
    }
    // Reaches past plugMain, as the offline renderer does: only a linked-in effect allows it.
    auto* effect = dynamic_cast<fx::FxPlugin*>(ffgl::InstanceRegistry::process().find(instance_));
    if (!effect) {
        error = "the instance is not an effect of this process";
        return false;
    }
    // The callback reads clock_ through this rig, so the rig must outlive the instance; close()
    // removes the instance first.
    effect->setClockSource([this] { return clock_; });
    if (!applyFullHud(host_, instance_)) {
        error = "a HUD toggle is unknown to the effect";
        return false;
    }
    target_.create(width, height);
    scene_ = std::make_unique<MovingScene>(width, height);
    scene_->paint(0);
    input_ = scene_->createTexture();
    return true;
}

// Each step checks its handle and resets it, so a second call or one after a half-finished open()
// does nothing twice.
void EffectRig::close() {
    if (instance_) host_.deinstantiate(instance_);
    instance_ = nullptr;
    if (input_) glDeleteTextures(1, &input_);
    input_ = 0;
    if (target_.fbo) target_.release();
    if (initialised_) host_.deinitialise();
    initialised_ = false;
    if (host_.loaded()) host_.unload();
}

FFUInt32 EffectRig::frame(bool moving) {
    if (!instance_) return FF_FAIL;
    if (moving) {
        // open() painted picture 0, so the first moving frame shows picture 1.
        scene_->paint(++frameNumber_);
        scene_->upload(input_);
    }
    ffglhost::InputTexture input;
    input.handle = input_;
    input.width = static_cast<std::uint32_t>(scene_->width());
    input.height = static_cast<std::uint32_t>(scene_->height());
    const FFUInt32 result = host_.processFrame(instance_, &input, target_.fbo);
    // Advanced after the call: the first frame runs at time 0, the second at 1/60 s.
    clock_ += 1.0 / 60.0;
    return result;
}

}  // namespace perf
