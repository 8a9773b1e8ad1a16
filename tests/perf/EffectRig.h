// One effect instance driven the way a host drives it, for the perf suite: the linked-in plugin
// behind the black-box host (entered through scopedPlugMain), an output framebuffer, a moving
// synthetic picture as input, and a frame-stepped clock (1/60 s per frame) so that runs repeat.
#pragma once
#include <memory>
#include <string>

#include "tests/perf/MovingScene.h"
#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace perf {

class EffectRig {
public:
    EffectRig() = default;
    ~EffectRig();
    EffectRig(const EffectRig&) = delete;
    EffectRig& operator=(const EffectRig&) = delete;

    // Headless context, host, one instance of width x height with every HUD element on.
    bool open(int width, int height, std::string& error);
    void close();

    const ffglhost::FfglHost& host() const { return host_; }
    FFInstanceID instance() const { return instance_; }

    // One host frame. With `moving` the next picture of the scene is painted and uploaded first,
    // outside plugMain; without it the previous picture is shown again. The clock then advances.
    FFUInt32 frame(bool moving = true);

private:
    ffglhost::FfglHost host_;
    FFInstanceID instance_ = nullptr;
    testgl::Framebuffer target_;
    std::unique_ptr<MovingScene> scene_;
    GLuint input_ = 0;
    int frameNumber_ = 0;
    double clock_ = 0.0;
    bool initialised_ = false;
};

}  // namespace perf
