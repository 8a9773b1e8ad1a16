// Where input frames come from: a video file decoded by an ffmpeg child process, or a folder of
// still images in name order. Frames come out bottom-up with premultiplied alpha, ready to be
// uploaded as the effect's input texture.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tools/render/ChildProcess.h"
#include "tools/render/FfmpegCommands.h"
#include "tools/render/RgbaImage.h"

namespace render {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual bool open(std::string& error) = 0;
    // The next frame, false at the end (error() then says whether something went wrong).
    virtual bool next(RgbaImage& frame) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double fps() const = 0;           // 0 when the source has no rate of its own
    virtual long frameCountHint() const = 0;  // 0 when unknown
    // The hint is the container's own count (not estimated from a duration or a resampled rate).
    virtual bool frameCountExact() const { return true; }
    // Frames arrive as they happen (camera, network): no length, and reading may wait.
    virtual bool live() const { return false; }
    // Stops a decoder early without it complaining about the closed pipe.
    virtual void stop() {}
    // Makes a next() that waits on another thread return soon (at the end of the input); a second
    // call insists, for a decoder that did not hear the first. Safe from any thread; stop() still
    // follows once that thread is done.
    virtual void interrupt() {}
    const std::string& error() const { return error_; }
    // Every wait of the source (its probe, its decoder) gives up soon after *cancel becomes true:
    // open() then fails and next() returns false, both without an error. Set before open().
    void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

protected:
    std::string error_;
    const std::atomic<bool>* cancel_ = nullptr;
};

// How long a probe may go without an answer before the input is reported as silent: ffprobe reads
// up to five seconds of a stream to learn its layout, and a network source may take a few more to
// connect. SENTRYLUME_RENDER_PROBE_TIMEOUT (in seconds) replaces it; it is there for the tests.
inline constexpr std::chrono::seconds kProbeTimeout{15};
std::chrono::milliseconds probeTimeout();

// What the renderer asks of a video input: the size to deliver (0: the size a player would show),
// how to fit another aspect ratio into it, and a rate to resample to (0: the input's own).
struct VideoSourceRequest {
    std::string path;
    int width = 0, height = 0;
    Fit fit = Fit::Letterbox;
    double fps = 0.0;
};

class VideoFileSource : public FrameSource {
public:
    explicit VideoFileSource(VideoSourceRequest request) : request_(std::move(request)) {}
    ~VideoFileSource() override { stop(); }
    bool open(std::string& error) override;
    bool next(RgbaImage& frame) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    double fps() const override { return fps_; }
    long frameCountHint() const override { return frameCount_; }
    bool frameCountExact() const override { return frameCountExact_; }
    bool live() const override { return live_; }
    void stop() override { decoder_.terminate(); }
    void interrupt() override { decoder_.interrupt(); }
    // What the probe found (empty for a live input opened without probing).
    const VideoInfo& info() const { return info_; }

private:
    VideoSourceRequest request_;
    VideoInfo info_;
    ChildProcess decoder_;
    int width_ = 0, height_ = 0;
    double fps_ = 0.0;
    long frameCount_ = 0;
    bool frameCountExact_ = false;
    bool live_ = false;
    bool ended_ = false;
};

class ImageFolderSource : public FrameSource {
public:
    explicit ImageFolderSource(std::string folder) : folder_(std::move(folder)) {}
    // Every picture delivered at this size, fitted like video input.
    ImageFolderSource(std::string folder, int width, int height, Fit fit)
        : folder_(std::move(folder)), targetWidth_(width), targetHeight_(height), fit_(fit) {}
    bool open(std::string& error) override;
    bool next(RgbaImage& frame) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    double fps() const override { return 0.0; }
    long frameCountHint() const override { return static_cast<long>(files_.size()); }

private:
    std::string folder_;
    std::vector<std::string> files_;
    std::size_t nextIndex_ = 0;
    int width_ = 0, height_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    Fit fit_ = Fit::Letterbox;
    RgbaImage first_;
};

// The image files of a folder that the renderer reads, sorted by name.
std::vector<std::string> listImageFiles(const std::string& folder);

}  // namespace render
