// The effect seen the way a host sees it, made repeatable for picture comparisons: the effect is
// linked in and driven only through plugMain, the clock advances exactly 1/60 s per frame, and
// after every frame the host waits for the GPU (so the vision readback queued in one frame is
// always ready in the next) and, before every frame, for the glyph worker (so a glyph first asked
// for in one frame is in the atlas for the next, however busy the machine is).
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ffgl/InstanceRegistry.h"
#include "gl/GL.h"
#include "plugin/Sentrylume.h"
#include "tests/support/EffectOptions.h"
#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace goldenrig {

// The linked-in effect behind one process-wide host, initialised once.
inline ffglhost::FfglHost& host() {
    static ffglhost::FfglHost* h = [] {
        auto* created = new ffglhost::FfglHost();
        if (created->attach(&plugMain, &SetLogCallback)) created->initialise();
        return created;
    }();
    return *h;
}

// A camera picture: rectangles of one colour moving in straight lines over a floor painted by
// the caller, with an optional fully transparent rectangle (premultiplied: all four bytes 0).
struct Mover {
    float x, y;    // top-left at frame 0, pixels from the top-left corner
    float vx, vy;  // pixels per frame
    int w, h;
    std::uint8_t r, g, b;
};

struct Hole {
    int x0, y0, x1, y1;  // top-left origin, exclusive right and bottom; empty when x1 <= x0
};

class Scene {
public:
    using Floor = void (*)(int x, int y, int width, int height, std::uint8_t rgb[3]);

    Scene(int width, int height, Floor floor, std::vector<Mover> movers, Hole hole = {0, 0, 0, 0})
        : width_(width),
          height_(height),
          floor_(floor),
          movers_(std::move(movers)),
          hole_(hole),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // Paints frame `frame`, rows bottom-up as GL textures store them.
    void paint(int frame) {
        std::uint8_t rgb[3];
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                floor_(x, y, width_, height_, rgb);
                put(x, y, rgb[0], rgb[1], rgb[2], 255);
            }
        for (const Mover& m : movers_) {
            const int x0 = static_cast<int>(m.x + m.vx * static_cast<float>(frame));
            const int y0 = static_cast<int>(m.y + m.vy * static_cast<float>(frame));
            for (int y = std::max(0, y0); y < std::min(height_, y0 + m.h); ++y)
                for (int x = std::max(0, x0); x < std::min(width_, x0 + m.w); ++x) put(x, y, m.r, m.g, m.b, 255);
        }
        for (int y = std::max(0, hole_.y0); y < std::min(height_, hole_.y1); ++y)
            for (int x = std::max(0, hole_.x0); x < std::min(width_, hole_.x1); ++x) put(x, y, 0, 0, 0, 0);
    }

private:
    void put(int x, int yTop, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        const std::size_t i = (static_cast<std::size_t>(height_ - 1 - yTop) * width_ + x) * 4;
        pixels_[i] = r;
        pixels_[i + 1] = g;
        pixels_[i + 2] = b;
        pixels_[i + 3] = a;
    }

    int width_, height_;
    Floor floor_;
    std::vector<Mover> movers_;
    Hole hole_;
    std::vector<std::uint8_t> pixels_;
};

// One effect instance with its own host framebuffer.
class Run {
public:
    Run(int width, int height) : width_(width), height_(height) {
        instance_ = host().instantiate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        effect_ = dynamic_cast<Sentrylume*>(ffgl::InstanceRegistry::process().find(instance_));
        if (effect_) effect_->setClockSource([this] { return static_cast<double>(frame_) / 60.0; });
        target_.create(width, height);
    }
    ~Run() {
        if (instance_) host().deinstantiate(instance_);
        if (input_) glDeleteTextures(1, &input_);
        target_.release();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool ready() const { return instance_ != nullptr && effect_ != nullptr; }
    bool option(const std::string& name, const std::string& label) { return host().setOption(instance_, name, label); }
    bool value(const std::string& name, float v) { return host().setFloat(instance_, name, v); }
    bool allToggles(const char* label) { return testfx::setAllHudToggles(host(), instance_, label); }
    FFUInt32 beat(float bpm, float barPhase) { return host().setBeatInfo(instance_, bpm, barPhase); }

    // One host frame of `scene` at its current picture, with the waits described above around
    // it. False when the frame failed or the glyph worker did not settle within a minute.
    bool step(const Scene& scene) {
        if (!settleGlyphs()) return false;
        if (!input_)
            input_ = testgl::makeTexture(scene.width(), scene.height(), scene.pixels());
        else
            testgl::uploadTexture(input_, scene.width(), scene.height(), scene.pixels().data());
        glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
        glViewport(0, 0, width_, height_);
        ffglhost::InputTexture in;
        in.handle = input_;
        in.width = static_cast<std::uint32_t>(scene.width());
        in.height = static_cast<std::uint32_t>(scene.height());
        const FFUInt32 result = host().processFrame(instance_, &in, target_.fbo);
        ++frame_;
        glFinish();
        return result == FF_SUCCESS;
    }

    std::vector<std::uint8_t> read() const { return target_.read(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    // Packs what the worker finished until nothing asked for is missing. The sleep only paces
    // the loop; the deadline is for a worker that hangs.
    bool settleGlyphs() {
        auto& atlas = const_cast<TextAtlas&>(effect_->textAtlas());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            atlas.update();
            if (atlas.pendingGlyphs() == 0) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int width_, height_;
    FFInstanceID instance_ = nullptr;
    Sentrylume* effect_ = nullptr;
    int frame_ = 0;
    GLuint input_ = 0;
    testgl::Framebuffer target_;
};

}  // namespace goldenrig
