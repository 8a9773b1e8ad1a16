#include "tools/studio/FramePump.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/render/ChildProcess.h"
#include "tools/render/FfmpegCommands.h"
#include "tools/render/FrameSource.h"
#include "tools/render/ImageFiles.h"

namespace studio {

namespace {

// How often a pump whose source went away looks for it again.
constexpr std::chrono::milliseconds kMissingPoll{200};

// An ffmpeg child read through a pipe with a stoppable read: once the pump is told to stop, a read
// that has waited without data returns short, so closing a stalled live input (a webcam that sends
// nothing) never hangs the window; the child is then stopped. Its messages are kept, not printed.
struct Decoder {
    render::ErrorCapture errors;
    render::ChildProcess child;

    bool start(const std::vector<std::string>& argv, const std::atomic<bool>& stop, std::string& error) {
        child.setCancel(&stop);
        child.redirectStderr(errors.fd());
        if (child.start(argv, render::ChildProcess::Pipe::FromStdout)) return true;
        error = child.error();
        return false;
    }
    // ffmpeg's last words, to go after a message of ours.
    std::string said() const {
        const std::string text = errors.text(600);
        return text.empty() ? std::string() : " (ffmpeg: " + text + ")";
    }
    ~Decoder() {
        if (child.running()) child.terminate();
    }
};

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The render tool's decoder command, starting at a time instead of the beginning.
std::vector<std::string> decodeFrom(const render::DecodeRequest& request, double seconds) {
    std::vector<std::string> cmd = render::decodeCommand(request);
    if (seconds > 0.0)
        for (std::size_t i = 0; i < cmd.size(); ++i)
            if (cmd[i] == "-i") {
                cmd.insert(cmd.begin() + static_cast<long>(i), {"-ss", std::to_string(seconds)});
                break;
            }
    return cmd;
}

}  // namespace

void decodeSize(int width, int height, int outWidth, int outHeight, int& decodeWidth, int& decodeHeight) {
    decodeWidth = width;
    decodeHeight = height;
    if (outWidth <= 0 || outHeight <= 0 || (width <= outWidth && height <= outHeight)) return;
    const double scale = std::min(static_cast<double>(outWidth) / width, static_cast<double>(outHeight) / height);
    decodeWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    decodeHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
}

SourceRequest classifySource(const std::string& path, std::string& error) {
    SourceRequest r;
    r.path = path;
    if (path.empty()) {
        error = "no path given";
        return r;
    }
    if (startsWith(path, "/dev/video") || startsWith(path, "lavfi:") || render::isLiveInput(path)) {
        r.kind = SourceKind::Live;
    } else if (isDirectory(path)) {
        r.kind = SourceKind::ImageFolder;
    } else if (::access(path.c_str(), R_OK) == 0) {
        r.kind = SourceKind::VideoFile;
    } else {
        error = "cannot read " + path;
    }
    return r;
}

std::vector<std::string> liveCommand(const std::string& input, int width, int height) {
    if (startsWith(input, "lavfi:")) {
        // A generated picture, paced like a camera.
        return {"ffmpeg",
                "-nostdin",
                "-hide_banner",
                "-loglevel",
                "error",
                "-re",
                "-f",
                "lavfi",
                "-i",
                input.substr(6),
                "-map",
                "0:v:0",
                "-vf",
                "scale=" + std::to_string(width) + ":" + std::to_string(height) + ",vflip",
                "-f",
                "rawvideo",
                "-pix_fmt",
                "rgba",
                "-"};
    }
    // Cameras and streams go the way the render tool reads them.
    render::DecodeRequest request;
    request.inputPath = input;
    request.width = width;
    request.height = height;
    request.fit = render::Fit::Stretch;
    return render::decodeCommand(request);
}

bool FramePump::open(const SourceRequest& request, std::string& error) {
    close();
    request_ = request;
    width_ = height_ = 0;
    fps_ = 0.0;
    frames_ = 0;
    files_.clear();
    switch (request.kind) {
        case SourceKind::None:
            return true;
        case SourceKind::VideoFile: {
            int status = 0;
            std::string said;
            const std::string probe = render::captureOutput(render::probeCommand(request.path), status, said);
            render::VideoInfo info;
            if (status != 0 || !render::parseProbeOutput(probe, info)) {
                error = status == -1 && probe.empty() ? "cannot run ffprobe (is ffmpeg installed?)"
                                                      : "no readable video stream in " + request.path;
                if (!said.empty() && status != -1) error += " (ffprobe: " + said + ")";
                request_ = SourceRequest{};
                return false;
            }
            int shownWidth = 0, shownHeight = 0;
            render::displaySize(info, shownWidth, shownHeight);
            decodeSize(shownWidth, shownHeight, request.outputWidth, request.outputHeight, width_, height_);
            decode_.inputPath = request.path;
            decode_.width = width_;
            decode_.height = height_;
            decode_.fit = render::Fit::Stretch;
            decode_.vp9Alpha = info.codec == "vp9" && info.alpha;
            decode_.colour = render::inputColour(info);
            // Frames at one steady rate, as the render tool reads them, so frame n is at n / fps.
            decode_.fps = info.rate;
            fps_ = info.fps > 0.0 ? info.fps : kImageFolderFps;
            frames_ = info.frameCount;
            break;
        }
        case SourceKind::ImageFolder: {
            files_ = render::listImageFiles(request.path);
            render::RgbaImage first;
            if (files_.empty()) {
                error = "no PNG, JPEG, BMP or TGA images in " + request.path;
            } else if (render::loadImage(files_[0], first, error)) {
                width_ = first.width;
                height_ = first.height;
            }
            if (width_ == 0) {
                request_ = SourceRequest{};
                return false;
            }
            fps_ = request.folderFps > 0.0 ? request.folderFps : kImageFolderFps;
            frames_ = static_cast<long>(files_.size());
            break;
        }
        case SourceKind::Live:
            if (request.liveWidth <= 0 || request.liveHeight <= 0) {
                error = "the live size must be positive";
                request_ = SourceRequest{};
                return false;
            }
            width_ = request.liveWidth;
            height_ = request.liveHeight;
            break;
    }
    stop_ = false;
    missing_ = false;
    slotFull_ = false;
    seekTo_ = -1;
    wanted_ = -1;
    skipped_ = 0;
    error_.clear();
    worker_ = std::thread([this] { run(); });
    return true;
}

void FramePump::close() {
    if (worker_.joinable()) {
        stop_ = true;
        wake_.notify_all();
        worker_.join();
    }
    request_ = SourceRequest{};
}

bool FramePump::take(render::RgbaImage& frame, long& index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!slotFull_) return false;
    if (wanted_ >= 0 && request_.kind != SourceKind::Live && ahead(slotIndex_, wanted_) > 0) return false;
    std::swap(frame, slot_);
    index = slotIndex_;
    slotFull_ = false;
    wake_.notify_all();
    return true;
}

void FramePump::want(long index) {
    std::lock_guard<std::mutex> lock(mutex_);
    index = std::max(0L, index);
    if (index == wanted_) return;
    // Playing moves forward a little at a time; a jump back, or further than decoding through
    // would be worth, starts the decoder again at the new place.
    const long step = wanted_ < 0 ? 0 : ahead(index, wanted_);
    if (wanted_ >= 0 && (step < 0 || step > kMaxFramesSkipped)) {
        seekTo_ = index;
        slotFull_ = false;
    }
    wanted_ = index;
    wake_.notify_all();
}

long FramePump::ahead(long index, long wanted) const {
    long d = index - wanted;
    const long n = frames_.load();
    if (n > 0) {
        d %= n;
        if (2 * d > n)
            d -= n;
        else if (2 * d < -n)
            d += n;
    }
    return d;
}

void FramePump::seek(long index) {
    std::lock_guard<std::mutex> lock(mutex_);
    seekTo_ = std::max(0L, index);
    slotFull_ = false;
    wake_.notify_all();
}

std::string FramePump::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void FramePump::fail(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = message;
}

bool FramePump::pathGone() const {
    const std::string& path = request_.path;
    if (request_.kind == SourceKind::Live && !startsWith(path, "/dev/")) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool FramePump::waitForReturn() {
    missing_ = true;
    fail(request_.path + " is missing; waiting for it to come back");
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping()) {
        wake_.wait_for(lock, kMissingPoll, [this] { return stopping(); });
        lock.unlock();
        const bool back = !pathGone();
        lock.lock();
        if (back && !stopping()) {
            error_.clear();
            missing_ = false;
            return true;
        }
    }
    return false;
}

// Hands a frame to the window. A file or folder waits until the last one was taken (or a seek
// drops it); a live input replaces a frame nobody took, so the picture is always the newest.
// Playing on the caller's clock, a frame older than the wanted one is dropped, the wanted one
// replaces whatever waits, and a later one waits its turn. A decoder slower than the clip would
// drop everything: after a run of drops it hands out what it has.
FramePump::Handoff FramePump::deliver(render::RgbaImage& frame, long index, bool replace) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping()) return Handoff::Stop;
        if (seekTo_ >= 0) return Handoff::Restart;
        if (replace || (wanted_ < 0 && !slotFull_)) break;
        if (wanted_ >= 0) {
            const long d = ahead(index, wanted_);
            if (d < 0 && (slotFull_ || skipped_ < kMaxFramesSkipped)) {
                ++skipped_;
                return Handoff::Skip;
            }
            if (d <= 0 || !slotFull_) break;
        }
        wake_.wait(lock);
    }
    skipped_ = 0;
    std::swap(slot_, frame);
    slotIndex_ = index;
    slotFull_ = true;
    return Handoff::Delivered;
}

void FramePump::run() {
    switch (request_.kind) {
        case SourceKind::VideoFile:
            runVideo();
            break;
        case SourceKind::ImageFolder:
            runFolder();
            break;
        case SourceKind::Live:
            runLive();
            break;
        default:
            break;
    }
}

bool FramePump::runVideo() {
    long start = 0;
    render::RgbaImage frame;
    while (!stopping()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (seekTo_ >= 0) {
                start = frames_ > 0 ? seekTo_ % frames_ : seekTo_;
                seekTo_ = -1;
            }
        }
        if (pathGone()) {
            if (!waitForReturn()) break;
            start = 0;
        }
        Decoder decoder;
        std::string error;
        if (!decoder.start(decodeFrom(decode_, static_cast<double>(start) / fps_), stop_, error)) {
            fail(error);
            return false;
        }
        long index = start;
        bool restart = false;
        while (!stopping() && !restart) {
            frame.resize(width_, height_);
            const std::size_t got = decoder.child.readFull(frame.pixels.data(), frame.byteSize());
            if (got != frame.byteSize()) {
                if (stopping()) break;
                const int status = decoder.child.finish();
                if (pathGone()) {  // deleted, renamed or unmounted: wait for it, then play on
                    restart = true;
                    start = 0;
                    break;
                }
                if (got != 0) {
                    fail("the decoder stopped in the middle of a frame" + decoder.said());
                    return false;
                }
                if (status != 0 || index == start) {
                    fail("ffmpeg could not decode " + request_.path + decoder.said());
                    return false;
                }
                // The end: play again from the start, and trust the count seen over the probe's.
                if (start == 0) frames_ = index;
                start = 0;
                restart = true;
                break;
            }
            render::premultiply(frame);
            const Handoff handoff = deliver(frame, index, false);
            if (handoff == Handoff::Restart || handoff == Handoff::Stop) {
                restart = true;  // a seek (or the end of the pump)
                break;
            }
            ++index;
        }
        if (!restart) break;
    }
    return true;
}

bool FramePump::runFolder() {
    long index = 0;
    render::RgbaImage frame;
    while (!stopping()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (seekTo_ >= 0) {
                index = seekTo_ % static_cast<long>(files_.size());
                seekTo_ = -1;
            }
            // Pictures are read directly: no need to go through the ones in between.
            if (wanted_ >= 0 && ahead(index, wanted_) < 0) index = wanted_ % static_cast<long>(files_.size());
        }
        std::string error;
        const std::string& path = files_[static_cast<std::size_t>(index)];
        if (!render::loadImage(path, frame, error)) {
            if (!pathGone()) {
                fail(error);
                return false;
            }
            if (!waitForReturn()) break;
            continue;
        }
        if (frame.width != width_ || frame.height != height_) {
            fail(path + " is " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                 " but the sequence is " + std::to_string(width_) + "x" + std::to_string(height_));
            return false;
        }
        render::flipRows(frame);
        render::premultiply(frame);
        if (deliver(frame, index, false) == Handoff::Delivered) index = (index + 1) % static_cast<long>(files_.size());
    }
    return true;
}

bool FramePump::runLive() {
    render::RgbaImage frame;
    long index = 0;
    while (!stopping()) {
        if (pathGone() && !waitForReturn()) break;
        Decoder reader;
        std::string error;
        if (!reader.start(liveCommand(request_.path, width_, height_), stop_, error)) {
            fail(error);
            return false;
        }
        const long first = index;
        while (!stopping()) {
            frame.resize(width_, height_);
            if (reader.child.readFull(frame.pixels.data(), frame.byteSize()) != frame.byteSize()) break;
            render::premultiply(frame);
            deliver(frame, index++, true);
        }
        if (stopping()) break;
        reader.child.finish();
        if (pathGone()) continue;  // unplugged: wait for it to come back
        fail((index == first ? "cannot open the live input " + request_.path + " (absent, busy or not a video source)"
                             : "the live input " + request_.path + " stopped") +
             reader.said());
        return false;
    }
    return true;
}

}  // namespace studio
