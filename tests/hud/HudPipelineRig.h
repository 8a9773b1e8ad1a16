// The HUD seen the way a host sees it: the effect linked into the test, driven only through
// plugMain, with a frame-stepped clock so that animation depends on the frame number alone.
// A synthetic camera picture (bright rectangles gliding over a dark floor) is repainted and
// uploaded for every frame.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/InstanceRegistry.h"
#include "fx/FxPlugin.h"
#include "gl/GL.h"
#include "tests/support/EffectOptions.h"
#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace hudpipe {

// The linked-in effect behind one process-wide host, initialised once.
inline ffglhost::FfglHost& host() {
    static ffglhost::FfglHost* h = [] {
        auto* created = new ffglhost::FfglHost();
        if (created->attach(&plugMain, &SetLogCallback)) created->initialise();
        return created;
    }();
    return *h;
}

struct Rect {
    int x0, y0, x1, y1;  // pixels, top-left origin, exclusive right and bottom
};

// Rectangles of a given size moving in straight lines, one pixel position per frame.
struct Mover {
    float x, y;    // top-left at frame 0
    float vx, vy;  // pixels per frame
    int w, h;
    std::uint8_t r, g, b;
};

class MovingScene {
public:
    MovingScene(int width, int height, std::vector<Mover> movers)
        : width_(width),
          height_(height),
          movers_(std::move(movers)),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {}

    int width() const { return width_; }
    int height() const { return height_; }

    Rect rect(std::size_t i, int frame) const {
        const Mover& m = movers_[i];
        const int x0 = static_cast<int>(m.x + m.vx * static_cast<float>(frame));
        const int y0 = static_cast<int>(m.y + m.vy * static_cast<float>(frame));
        return {x0, y0, x0 + m.w, y0 + m.h};
    }
    std::size_t count() const { return movers_.size(); }

    // Paints frame `frame`, rows bottom-up as GL textures store them.
    void paint(int frame) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                // A faint vertical gradient so looks that shade the floor have something to shade.
                const std::uint8_t v = static_cast<std::uint8_t>(14 + (y * 10) / height_);
                put(x, y, v, v, static_cast<std::uint8_t>(v + 4));
            }
        for (std::size_t i = 0; i < movers_.size(); ++i) {
            const Rect r = rect(i, frame);
            const Mover& m = movers_[i];
            for (int y = std::max(0, r.y0); y < std::min(height_, r.y1); ++y)
                for (int x = std::max(0, r.x0); x < std::min(width_, r.x1); ++x) put(x, y, m.r, m.g, m.b);
        }
    }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    void put(int x, int yTop, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const std::size_t i = (static_cast<std::size_t>(height_ - 1 - yTop) * width_ + x) * 4;
        pixels_[i] = r;
        pixels_[i + 1] = g;
        pixels_[i + 2] = b;
        pixels_[i + 3] = 255;
    }

    int width_;
    int height_;
    std::vector<Mover> movers_;
    std::vector<std::uint8_t> pixels_;
};

// One effect instance with its own host framebuffer and a clock that advances 1/60 s per frame.
class EffectRun {
public:
    EffectRun(int width, int height) : width_(width), height_(height) {
        instance_ = host().instantiate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        auto* plugin = dynamic_cast<fx::FxPlugin*>(ffgl::InstanceRegistry::process().find(instance_));
        if (plugin) plugin->setClockSource([this] { return static_cast<double>(frame_) / 60.0; });
        clockInstalled_ = plugin != nullptr;
        target_.create(width, height);
    }
    ~EffectRun() {
        if (instance_) host().deinstantiate(instance_);
        if (input_) glDeleteTextures(1, &input_);
        target_.release();
    }
    EffectRun(const EffectRun&) = delete;
    EffectRun& operator=(const EffectRun&) = delete;

    bool ready() const { return instance_ != nullptr && clockInstalled_; }
    FFInstanceID id() const { return instance_; }
    int frame() const { return frame_; }

    bool option(const std::string& name, const std::string& label) { return host().setOption(instance_, name, label); }
    bool value(const std::string& name, float v) { return host().setFloat(instance_, name, v); }
    bool allToggles(const std::string& label) { return testfx::setAllHudToggles(host(), instance_, label.c_str()); }

    // Processes one frame of `scene` (nullptr: no input texture) and advances the clock.
    FFUInt32 step(const MovingScene* scene) {
        glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
        glViewport(0, 0, width_, height_);
        FFUInt32 result = FF_FAIL;
        if (scene) {
            upload(*scene);
            ffglhost::InputTexture in;
            in.handle = input_;
            in.width = static_cast<std::uint32_t>(scene->width());
            in.height = static_cast<std::uint32_t>(scene->height());
            result = host().processFrame(instance_, &in, target_.fbo);
        } else {
            result = host().processFrame(instance_, nullptr, target_.fbo);
        }
        ++frame_;
        return result;
    }

    std::vector<std::uint8_t> read() const { return target_.read(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void upload(const MovingScene& scene) {
        if (!input_)
            input_ = testgl::makeTexture(scene.width(), scene.height(), scene.pixels());
        else
            testgl::uploadTexture(input_, scene.width(), scene.height(), scene.pixels().data());
    }

    int width_;
    int height_;
    FFInstanceID instance_ = nullptr;
    bool clockInstalled_ = false;
    int frame_ = 0;
    GLuint input_ = 0;
    testgl::Framebuffer target_;
};

}  // namespace hudpipe
