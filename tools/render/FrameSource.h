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
    // The rate frames come at; invalid when the source has no rate of its own.
    virtual Rate rate() const = 0;
    virtual long frameCountHint() const = 0;  // 0 when unknown
    // The hint comes from the picture's own length, not from a container's, which may count a
    // longer sound track.
    virtual bool frameCountExact() const { return true; }
    // Output frames one input frame may stand for: an input ends at its last frame's start, so a
    // slow last frame shortens it by that many.
    virtual long framesPerInputFrame() const { return 1; }
    // What the probe found about a video input; nullptr for other sources and unprobed live ones.
    virtual const VideoInfo* videoInfo() const { return nullptr; }
    // Lines for the user about what the source changes on the way (deinterlacing, tone mapping).
    const std::vector<std::string>& notes() const { return notes_; }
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
    std::vector<std::string> notes_;
    const std::atomic<bool>* cancel_ = nullptr;
};

// How long a probe may go without an answer before the input is reported as silent: ffprobe reads
// up to five seconds of a stream to learn its layout, and a network source may take a few more to
// connect. SENTRYLUME_RENDER_PROBE_TIMEOUT (in seconds) replaces it; it is there for the tests.
inline constexpr std::chrono::seconds kProbeTimeout{15};
std::chrono::milliseconds probeTimeout();

// What the renderer asks of a video input: the size to deliver (0: the size a player would show),
// how to fit another aspect ratio into it, the rate frames are picked at by their timestamps
// (invalid: the input's own), and the part of the input to read.
struct VideoSourceRequest {
    std::string path;
    int width = 0, height = 0;
    Fit fit = Fit::Letterbox;
    Rate fps;
    double start = 0.0;       // seconds into the input
    double duration = 0.0;    // > 0: at most this long
    bool deinterlace = true;  // when the stream says it is interlaced
    bool toneMap = true;      // when the stream is PQ or HLG
};

class VideoFileSource : public FrameSource {
public:
    explicit VideoFileSource(VideoSourceRequest request) : request_(std::move(request)) {}
    ~VideoFileSource() override { stop(); }
    bool open(std::string& error) override;
    bool next(RgbaImage& frame) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    Rate rate() const override { return rate_; }
    long frameCountHint() const override { return frameCount_; }
    bool frameCountExact() const override { return frameCountExact_; }
    long framesPerInputFrame() const override { return framesPerInputFrame_; }
    bool live() const override { return live_; }
    void stop() override { decoder_.terminate(); }
    void interrupt() override { decoder_.interrupt(); }
    const VideoInfo* videoInfo() const override { return info_.width > 0 ? &info_ : nullptr; }

private:
    VideoSourceRequest request_;
    VideoInfo info_;
    ChildProcess decoder_;
    int width_ = 0, height_ = 0;
    Rate rate_;
    long frameCount_ = 0;
    bool frameCountExact_ = false;
    long framesPerInputFrame_ = 1;
    bool live_ = false;
    bool ended_ = false;
};

class ImageFolderSource : public FrameSource {
public:
    // Pictures of another size than the first are fitted to the first's size (letterboxed).
    explicit ImageFolderSource(std::string folder) : folder_(std::move(folder)) {}
    // Every picture delivered at this size (0x0: the first picture's), fitted like video input.
    ImageFolderSource(std::string folder, int width, int height, Fit fit)
        : folder_(std::move(folder)), targetWidth_(width), targetHeight_(height), fit_(fit) {}
    bool open(std::string& error) override;
    bool next(RgbaImage& frame) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    Rate rate() const override { return Rate{}; }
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

// The image files of a folder that the renderer reads, in naturalLess order.
std::vector<std::string> listImageFiles(const std::string& folder);
// Name order as people number files: runs of digits compare by their value ("frame_2" before
// "frame_10"), the rest byte by byte; names that tie ("a01", "a1") fall back to plain order.
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace render
