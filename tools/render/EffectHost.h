// The host kit the render tool and the studio share: an effect reached only through its plugMain
// dispatcher by the black-box host library, either a module loaded from a path or the copy linked
// into this executable; one GL instance per picture being drawn; the input texture it reads and the
// framebuffer that stands in for a host's output, read back whole or behind the drawing.
//
// A linked-in copy may also offer contacts no host has (InProcessContacts): a frame-stepped clock,
// so frame n is always drawn at time n / fps however long it took, and a wait for its background
// work, so two renders are the same bit for bit. A module gets its time through the host-time call
// only: frame-accurate, but its background work lands whenever its threads finish.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "tools/host/FfglHost.h"
#include "tools/render/ParamCatalog.h"
#include "tools/render/RgbaImage.h"

class HudOverlay;

namespace render {

// What a copy of the effect linked into this process offers beyond plugMain.
struct InProcessContacts {
    // Replaces an instance's time source; false when the handle is not one of its instances.
    std::function<bool(FFInstanceID, std::function<double()>)> installClock;
    // Waits until the instance has nothing left running on other threads (or the limit passes).
    std::function<bool(FFInstanceID, std::chrono::milliseconds)> waitForBackgroundWork;
    // What the HUD drew on the instance's last frame, read beside plugMain; null when unknown.
    std::function<const HudOverlay*(FFInstanceID)> drawnHud;
};

class EffectHost {
public:
    EffectHost() = default;
    ~EffectHost();
    EffectHost(const EffectHost&) = delete;
    EffectHost& operator=(const EffectHost&) = delete;

    // Loads the FFGL effect module at this path, initialises it and reads its parameters. False
    // with error set when the file is not an FFGL effect.
    bool open(const std::string& modulePath, std::string& error);
    // The same for entry points linked into this process, with what else that copy offers.
    bool attach(ffglhost::PlugMainFn plugMain, ffglhost::SetLogCallbackFn setLogCallback, InProcessContacts contacts,
                std::string& error);
    void close();
    bool isOpen() const { return initialised_; }
    // The module's path; empty for a linked-in copy.
    const std::string& modulePath() const { return modulePath_; }
    const std::vector<ParamDesc>& catalog() const { return catalog_; }
    const ffglhost::FfglHost& host() const { return host_; }
    const InProcessContacts& contacts() const { return contacts_; }
    // Messages this effect logged since the last call, oldest first (no other effect's).
    std::vector<std::string> takeLogs() { return host_.takeLogs(); }

private:
    bool initialise(const std::string& what, std::string& error);

    ffglhost::FfglHost host_;
    std::string modulePath_;
    std::vector<ParamDesc> catalog_;
    InProcessContacts contacts_;
    bool initialised_ = false;
};

// A GL texture holding the current input frame, shared by every instance that draws it.
class InputTexture {
public:
    ~InputTexture() = default;            // GL objects go in release(), with the context current
    void upload(const RgbaImage& frame);  // bottom-up rows
    void release();
    bool empty() const { return texture_ == 0; }
    ffglhost::InputTexture describe() const;

private:
    unsigned texture_ = 0;
    int width_ = 0, height_ = 0;
};

// Makes (or remakes at a new size) the RGBA8 texture and framebuffer that stand in for a host's
// output, cleared to transparent; names that are 0 are created. Linear and clamped, so the
// picture can also be drawn. False with error when the framebuffer is incomplete.
bool makeOutputTarget(int width, int height, GLuint& texture, GLuint& fbo, std::string& error);

class EffectInstance {
public:
    // Instantiates at the output size with a framebuffer of that size standing in for the host's
    // (made, or remade at the new size, in the same GL names). Installs the frame-stepped clock
    // when the effect offers one.
    bool create(EffectHost& host, int width, int height, std::string& error);
    bool exists() const { return instance_ != nullptr; }
    bool apply(const std::vector<ParamValue>& values, std::string& error);
    // One frame at the given time (sent as the host's time); input nullptr sends no input
    // texture; bpm 0 sends no beat, else the bar phase at that time. A linked-in effect is first
    // waited for, so the frame does not depend on how its background threads were scheduled.
    bool render(const InputTexture* input, double seconds, double bpm, std::string& error);
    // One frame on the effect's own clock, with the beat as the caller keeps it (bpm 0: none).
    // Into the framebuffer `target` when given (a live host's own output), else the instance's.
    bool renderLive(const InputTexture* input, double bpm, float barPhase, std::string& error, unsigned target = 0);
    // The last frame: bottom-up rows, premultiplied alpha. Waits for the drawing to finish.
    void read(RgbaImage& frame) const;
    unsigned outputTexture() const { return colour_; }
    FFInstanceID handle() const { return instance_; }
    // The same frames without the wait: queueRead() starts copying the last frame into one of two
    // pixel-pack buffers behind the drawing and returns at once; takeRead() gives the oldest
    // queued frame, waiting for that one only. Drawing the next frame in between overlaps the two.
    // At most two reads are queued at a time. takeRead() is false when the driver cannot map the
    // buffer.
    void queueRead();
    int queuedReads() const { return queuedReads_; }
    bool takeRead(RgbaImage& frame);
    void destroy();
    // What the HUD drew on the last frame (a contact of the linked-in copy only); null before
    // create() and for modules.
    const HudOverlay* hud() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool draw(const InputTexture* input, std::string& error, unsigned target = 0);

    const ffglhost::FfglHost* host_ = nullptr;
    const InProcessContacts* contacts_ = nullptr;
    FFInstanceID instance_ = nullptr;
    unsigned fbo_ = 0, colour_ = 0;
    int width_ = 0, height_ = 0;
    unsigned packBuffers_[2] = {0, 0};
    int nextPack_ = 0, queuedReads_ = 0;
    std::shared_ptr<double> now_ = std::make_shared<double>(0.0);
};

// The bar phase at a time for a tempo: four beats to the bar, starting at time 0.
float barPhaseAt(double seconds, double bpm);

}  // namespace render
