// The effect as the renderer drives it: the plugin linked into this executable, reached only
// through its plugMain dispatcher by the black-box host library, plus one GL instance per
// picture being rendered. The only thing not done through plugMain is installing a frame-stepped
// clock, so that frame n is always drawn at time n / fps however long it took to render.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "tools/host/FfglHost.h"
#include "tools/render/ParamCatalog.h"
#include "tools/render/RgbaImage.h"

class HudOverlay;

namespace render {

class EffectHost {
public:
    ~EffectHost();
    // Attaches the linked-in entry points, initialises the plugin and reads its parameters.
    bool open(std::string& error);
    void close();
    const std::vector<ParamDesc>& catalog() const { return catalog_; }
    const ffglhost::FfglHost& host() const { return host_; }
    // Messages the plugin logged since the last call, oldest first.
    std::vector<std::string> takeLogs();

private:
    ffglhost::FfglHost host_;
    std::vector<ParamDesc> catalog_;
    bool initialised_ = false;
};

// A GL texture holding the current input frame, shared by every instance that draws it.
class InputTexture {
public:
    ~InputTexture() = default;            // GL objects go in release(), with the context current
    void upload(const RgbaImage& frame);  // bottom-up rows
    void release();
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
    // Instantiates at the output size with a framebuffer of that size standing in for the host's.
    bool create(EffectHost& host, int width, int height, std::string& error);
    bool apply(const std::vector<ParamValue>& values, std::string& error);
    // One frame at the given time; input nullptr sends no input texture; bpm 0 sends no beat.
    // First waits for the effect's background work, so the frame does not depend on its timing.
    bool render(const InputTexture* input, double seconds, double bpm, std::string& error);
    // The last frame: bottom-up rows, premultiplied alpha. Waits for the drawing to finish.
    void read(RgbaImage& frame) const;
    // The same frames without the wait: queueRead() starts copying the last frame into one of two
    // pixel-pack buffers behind the drawing and returns at once; takeRead() gives the oldest
    // queued frame, waiting for that one only. Drawing the next frame in between overlaps the two.
    // At most two reads are queued at a time. takeRead() is false when the driver cannot map the
    // buffer.
    void queueRead();
    int queuedReads() const { return queuedReads_; }
    bool takeRead(RgbaImage& frame);
    void destroy();
    // What the HUD drew on the last frame (read in-process, not through plugMain); null before
    // create().
    const HudOverlay* hud() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    const ffglhost::FfglHost* host_ = nullptr;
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
