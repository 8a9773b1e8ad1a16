#include "tools/render/FrameSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>

#include "tools/render/FfmpegCommands.h"
#include "tools/render/ImageFiles.h"
#include "tools/render/RenderMessages.h"

namespace render {

std::chrono::milliseconds probeTimeout() {
    const char* text = std::getenv("SENTRYLUME_RENDER_PROBE_TIMEOUT");
    const double seconds = text ? std::atof(text) : 0.0;
    if (seconds > 0.0) return std::chrono::milliseconds(std::lround(seconds * 1000.0));
    return kProbeTimeout;
}

bool VideoFileSource::open(std::string& error) {
    live_ = isLiveInput(request_.path);
    // A live source is opened twice when probed (camera or stream); with the size and rate given
    // the probe is not needed at all.
    const bool probe = !live_ || request_.width <= 0 || request_.fps <= 0;
    if (probe) {
        int status = 0;
        CaptureEnd end = CaptureEnd::Finished;
        const std::chrono::milliseconds timeout = probeTimeout();
        const std::string text = captureOutput(probeCommand(request_.path), status, {cancel_, timeout}, end);
        if (end == CaptureEnd::Cancelled) {
            error.clear();
            return false;
        }
        if (end != CaptureEnd::Finished || status != 0 || !parseProbeOutput(text, info_)) {
            error = end == CaptureEnd::NotStarted ? messages::kCannotRunFfprobe
                    : end == CaptureEnd::TimedOut ? messages::probeTimedOut(request_.path, timeout.count() / 1000.0)
                                                  : "no readable video stream in " + request_.path;
            return false;
        }
    }
    if (request_.width > 0) {
        width_ = request_.width;
        height_ = request_.height;
    } else {
        displaySize(info_, width_, height_);
    }
    fps_ = request_.fps > 0 ? request_.fps : info_.fps;
    frameCount_ = live_ ? 0 : info_.frameCount;
    frameCountExact_ = info_.frameCountExact;
    if (request_.fps > 0 && info_.fps > 0 && std::fabs(request_.fps - info_.fps) > 1e-9) {
        // Resampling keeps the duration: the count scales with the rate.
        frameCount_ = static_cast<long>(std::lround(static_cast<double>(frameCount_) * request_.fps / info_.fps));
        frameCountExact_ = false;
    }
    DecodeRequest decode;
    decode.inputPath = request_.path;
    decode.width = width_;
    decode.height = height_;
    decode.fit = request_.fit;
    // Resampling a source of unknown rate still pins the output to the requested one.
    decode.fps = request_.fps > 0 && std::fabs(request_.fps - info_.fps) > 1e-9 ? request_.fps : 0.0;
    decode.vp9Alpha = info_.codec == "vp9" && info_.alpha;
    decoder_.setCancel(cancel_);
    if (!decoder_.start(decodeCommand(decode), ChildProcess::Pipe::FromStdout)) {
        error = decoder_.error();
        return false;
    }
    return true;
}

bool VideoFileSource::next(RgbaImage& frame) {
    if (ended_) return false;
    if (frame.width != width_ || frame.height != height_) frame.resize(width_, height_);
    const std::size_t got = decoder_.readFull(frame.pixels.data(), frame.byteSize());
    if (got == frame.byteSize()) {
        premultiply(frame);
        return true;
    }
    ended_ = true;
    // Cancelled: the caller stops the decoder, which may still be waiting for its input.
    if (decoder_.cancelled()) return false;
    const int status = decoder_.finish();
    if (got != 0)
        error_ = "the decoder stopped in the middle of a frame";
    else if (status != 0)
        error_ = "ffmpeg could not decode " + request_.path;
    return false;
}

std::vector<std::string> listImageFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const std::string ext = extensionOf(name);
        if (name[0] != '.' && (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".tga"))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (std::string& n : names) n = base + n;
    return names;
}

bool ImageFolderSource::open(std::string& error) {
    files_ = listImageFiles(folder_);
    if (files_.empty()) {
        error = "no PNG, JPEG, BMP or TGA images in " + folder_;
        return false;
    }
    if (!loadImage(files_[0], first_, error)) return false;
    width_ = first_.width;
    height_ = first_.height;
    return true;
}

bool ImageFolderSource::next(RgbaImage& frame) {
    if (nextIndex_ >= files_.size()) return false;
    const std::string& path = files_[nextIndex_];
    if (nextIndex_ == 0) {
        frame = first_;
    } else if (!loadImage(path, frame, error_)) {
        return false;
    }
    ++nextIndex_;
    if (frame.width != width_ || frame.height != height_) {
        error_ = path + " is " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                 " but the sequence is " + std::to_string(width_) + "x" + std::to_string(height_);
        return false;
    }
    if (targetWidth_ > 0 && (targetWidth_ != width_ || targetHeight_ != height_))
        frame = fitImage(frame, targetWidth_, targetHeight_, fit_);
    flipRows(frame);
    premultiply(frame);
    return true;
}

}  // namespace render
