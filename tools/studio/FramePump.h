// The studio's sources: a looping video file (play, pause, step, seek), a folder of still images,
// a live ffmpeg input (a webcam such as /dev/video0, or any input ffmpeg opens), or nothing. A
// worker thread decodes ahead so the window never waits on ffmpeg; frames come out bottom-up with
// premultiplied alpha, like the render tool's.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/render/FfmpegCommands.h"
#include "tools/render/RgbaImage.h"

namespace studio {

enum class SourceKind { None, VideoFile, ImageFolder, Live };

struct SourceRequest {
    SourceKind kind = SourceKind::None;
    std::string path;     // file, folder or live input ("/dev/video0", "lavfi:testsrc")
    int liveWidth = 640;  // live inputs are scaled to this size
    int liveHeight = 480;
    double folderFps = 0.0;  // the rate a folder of images plays at; 0: the pump's default
    // The effect's output size when it is fixed (0: the source's own): a larger video is scaled
    // down to fit inside it by the decoder, so it is never decoded and uploaded at full size.
    int outputWidth = 0;
    int outputHeight = 0;
};

// The size a video of this size is decoded at for an output of at most outWidth x outHeight:
// its own when it fits (or the output size is 0), else scaled down to fit, aspect ratio kept.
void decodeSize(int width, int height, int outWidth, int outHeight, int& decodeWidth, int& decodeHeight);

// What a path names: a folder of images, a video file, a live input (a capture device, a stream
// URL, or "lavfi:GRAPH", an ffmpeg test picture); None with a reason when it is none of them.
SourceRequest classifySource(const std::string& path, std::string& error);

// The ffmpeg command that reads a live input as raw bottom-up RGBA at the given size.
std::vector<std::string> liveCommand(const std::string& input, int width, int height);

class FramePump {
public:
    // Still pictures play at this rate unless the request gives another.
    static constexpr double kImageFolderFps = 30.0;
    // A wanted frame further ahead of the decoder than this is reached by restarting the decoder
    // there; a nearer one by decoding and dropping the frames before it.
    static constexpr long kMaxFramesSkipped = 30;

    FramePump() = default;
    ~FramePump() { close(); }
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

    // Opens the source (probing a file or listing a folder here; decoding starts in the worker).
    // False with error set when it cannot be used; the pump is then closed.
    bool open(const SourceRequest& request, std::string& error);
    void close();
    bool isOpen() const { return worker_.joinable(); }
    SourceKind kind() const { return request_.kind; }
    const std::string& path() const { return request_.path; }

    int width() const { return width_; }
    int height() const { return height_; }
    double fps() const { return fps_; }                 // 0 for live inputs: show frames as they come
    long frameCount() const { return frames_.load(); }  // 0 when unknown

    // The next decoded frame when one is ready (never blocks). index is its position in the
    // file or folder (counting on for live inputs). Once want() was called, only a frame at or
    // before the wanted one is handed out.
    bool take(render::RgbaImage& frame, long& index);
    // Files and folders play on the caller's clock from the first call on: the worker drops
    // decoded frames older than the wanted one (and restarts the decoder there when it is far
    // ahead or behind) and holds one frame ahead of it. Without it, every frame comes in order.
    void want(long index);
    // Continue decoding at this frame (files and folders).
    void seek(long index);
    // An error that stopped the source, or "" (the window shows it). ffmpeg's own words about it
    // are part of the message, never written to the terminal.
    std::string error() const;
    // The file, folder or device went away: error() says so and the pump waits for it to come
    // back, then plays on (from the start for a file).
    bool missing() const { return missing_.load(); }

private:
    void run();
    bool runVideo();
    bool runFolder();
    bool runLive();
    enum class Handoff { Delivered, Skip, Restart, Stop };
    Handoff deliver(render::RgbaImage& frame, long index, bool replace);
    // How far index is ahead of the wanted frame (negative: behind), the short way round a loop.
    long ahead(long index, long wanted) const;
    // Whether the source's path is gone (a file, folder or /dev entry; never a URL).
    bool pathGone() const;
    // Reports the source missing and waits until its path is back (true) or the pump stops.
    bool waitForReturn();
    bool stopping() const { return stop_.load(); }
    void fail(const std::string& message);

    SourceRequest request_;
    int width_ = 0, height_ = 0;
    double fps_ = 0.0;
    std::atomic<long> frames_{0};  // the worker corrects it at the end of the first pass
    std::vector<std::string> files_;
    render::DecodeRequest decode_;  // a video file's decoder, as the render tool runs it

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> missing_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    render::RgbaImage slot_;
    long slotIndex_ = 0;
    bool slotFull_ = false;
    long seekTo_ = -1;
    long wanted_ = -1;  // -1: every frame in order
    long skipped_ = 0;  // frames dropped since the last one handed out
    std::string error_;
};

}  // namespace studio
