// The whole effect seen the way a host sees it, for the suites that judge it end to end (golden
// pictures, the HUD by its pixels, the perf suite's GL call and allocation counters): the effect
// is linked into the test and driven only through plugMain, behind one process-wide host. Each
// run is one instance with its own host framebuffer and a clock that advances exactly 1/60 s per
// frame, so what it draws depends on the frame number alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Scenes.h"
#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"

class Sentrylume;

namespace testrig {

// The linked-in effect behind one process-wide host, attached through scopedPlugMain
// (PluginScope.h) and initialised on first use; loaded() is false when attaching failed.
ffglhost::FfglHost& host();

// One effect instance on host(), made on the shared headless context.
class EffectRun {
public:
    EffectRun(int width, int height);
    ~EffectRun();
    EffectRun(const EffectRun&) = delete;
    EffectRun& operator=(const EffectRun&) = delete;

    // The instance exists and is this process's effect, whose clock the run took over (reaching
    // past plugMain, as the render tool does: only a linked-in effect allows it).
    bool ready() const { return instance_ != nullptr && effect_ != nullptr; }
    FFInstanceID id() const { return instance_; }
    int frame() const { return frame_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Host values by name and label; false when the effect does not know them.
    bool option(const std::string& name, const std::string& label) const;
    bool value(const std::string& name, float v) const;
    // Every HUD element toggle set to `label` ("On", "Off", "Auto").
    bool allToggles(const char* label) const;
    // Look `look` by its row in testfx::kLookNames.
    bool look(int look) const;
    FFUInt32 beat(float bpm, float barPhase) const;

    // Uploads `picture` as the input texture, as a host does with a decoded video frame; frames
    // after it show it until the next upload. Outside plugMain, so no counter sees it.
    void upload(const Picture& picture);
    // One host frame into this run's framebuffer: the last uploaded picture as input (none before
    // the first upload), then the clock advances.
    FFUInt32 step();
    FFUInt32 step(const Picture& picture) {
        upload(picture);
        return step();
    }

    // Packs what the glyph worker finished until nothing asked for is missing, so that a glyph
    // first asked for in one frame is in the atlas for the next, however busy the machine is.
    // False when the worker did not settle within a minute.
    bool settleGlyphs();

    // Waits, frames still running, until the work the effect hands to other threads (glyphs, the
    // specialised programs compiling in the driver) has finished, then runs a few more frames so
    // the switch to those programs is behind: frames after it are the steady ones a host sees
    // once its show is running. False when the work did not finish within a minute.
    bool settleBackgroundWork();

    // The framebuffer as RGBA bytes, rows bottom-up.
    std::vector<std::uint8_t> read() const { return target_.read(); }

private:
    int width_, height_;
    FFInstanceID instance_ = nullptr;
    Sentrylume* effect_ = nullptr;
    int frame_ = 0;
    GLuint input_ = 0;
    int inputWidth_ = 0, inputHeight_ = 0;
    testgl::Framebuffer target_;
};

}  // namespace testrig
