/*
 * Turns a video input or a folder of pictures into a run of frames of one fixed size. For video,
 * open() probes the input, settles size, rate and expected frame count, then starts a decoder
 * process whose output next() reads one frame at a time. For a folder, open() sorts the names and
 * decodes the first picture to learn the size; next() decodes the others as they are asked for.
 * open() has to succeed before next(), since the size and the decoder or file list are set there.
 */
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
    // atof gives 0 for text that is no number, so such a value, like zero or a negative one, falls
    // back to kProbeTimeout. Fractions count: "0.25" becomes 250 ms.
    const double seconds = text ? std::atof(text) : 0.0;
    if (seconds > 0.0) return std::chrono::milliseconds(std::lround(seconds * 1000.0));
    return kProbeTimeout;
}

bool VideoFileSource::open(std::string& error) {
    live_ = isLiveInput(request_.path);
    // A live source is opened twice when probed (camera or stream); with the size and rate given
    // the probe is not needed at all.
    const bool probe = !live_ || request_.width <= 0 || !request_.fps.valid();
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
        if (!live_) {
            // What players show is what the decoder delivers, not what the header states.
            const std::string first = captureOutput(firstFrameCommand(request_.path), status, {cancel_, timeout}, end);
            if (end == CaptureEnd::Cancelled) {
                error.clear();
                return false;
            }
            // When this second run times out or fails, the probe's size in info_ stands and the
            // open goes on.
            if (end == CaptureEnd::Finished && status == 0) parseFirstFrame(first, info_.width, info_.height);
        }
    }
    // The width alone tells whether a size was asked for, so a request with a width must carry its
    // height too. An unprobed input comes through here, as the probe is skipped only when a width
    // is given.
    if (request_.width > 0) {
        width_ = request_.width;
        height_ = request_.height;
    } else {
        displaySize(info_, width_, height_);
    }
    rate_ = request_.fps.valid() ? request_.fps : info_.rate;
    frameCount_ = 0;
    frameCountExact_ = false;
    if (!live_ && rate_.valid() && info_.duration > 0) {
        // Frames are picked by time, so the count follows the picture's length at the output rate.
        double seconds = std::max(0.0, info_.duration - request_.start);
        if (request_.duration > 0) seconds = std::min(seconds, request_.duration);
        // A 10 s input read from second 4 at 25 frames per second gives 6 * 25 = 150; with a
        // requested duration of 2 s it gives 50.
        frameCount_ = static_cast<long>(std::lround(seconds * rate_.value()));
        frameCountExact_ = info_.durationOfStream;
        const double slowest = info_.averageRate.valid() ? info_.averageRate.value() : rate_.value();
        // 60 output frames per second over an average of 24 is 2.5, rounded up to 3. The 1e-9
        // keeps a ratio that rounding pushed just above a whole number, such as 2.0000000001, from
        // becoming 3.
        framesPerInputFrame_ = std::max(1L, static_cast<long>(std::ceil(rate_.value() / slowest - 1e-9)));
    }
    DecodeRequest decode;
    decode.inputPath = request_.path;
    decode.width = width_;
    decode.height = height_;
    decode.fit = request_.fit;
    // A live source delivers what it has when it has it; it is only paced when asked to.
    decode.fps = live_ ? request_.fps : rate_;
    decode.start = request_.start;
    decode.duration = request_.duration;
    decode.vp9Alpha = info_.codec == "vp9" && info_.alpha;
    decode.colour = inputColour(info_);
    if (decode.colour.interlaced && request_.deinterlace) {
        decode.deinterlace = true;
        notes_.push_back(messages::kDeinterlacing);
    }
    if (decode.colour.transfer != Transfer::Sdr && request_.toneMap) {
        decode.toneMap = true;
        notes_.push_back(decode.colour.transfer == Transfer::Pq ? messages::kToneMappingPq : messages::kToneMappingHlg);
    }
    // The decoder gets the pointer here, so a setCancel() after open() would not reach it.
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
    // Set before the checks below, so whichever way the stream ended, later calls return at once
    // and finish() does not run twice.
    ended_ = true;
    // Cancelled: the caller stops the decoder, which may still be waiting for its input.
    if (decoder_.cancelled()) return false;
    const int status = decoder_.finish();
    // No bytes at all is an end on a frame boundary; anything between that and a full frame is a
    // cut-off picture, reported ahead of the exit status. A decoder that fails before its first
    // frame is caught by its status.
    if (got != 0)
        error_ = "the decoder stopped in the middle of a frame";
    else if (status != 0)
        error_ = "ffmpeg could not decode " + request_.path;
    return false;
}

bool naturalLess(const std::string& a, const std::string& b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // By value without converting (runs may be longer than any integer): leading zeros
            // skipped, then the longer run is the larger, then digit by digit.
            std::size_t zi = i, zj = j;
            while (zi + 1 < ei && a[zi] == '0') ++zi;
            while (zj + 1 < ej && b[zj] == '0') ++zj;
            // "007" against "12": the zeros are skipped, one digit is left against two, so "007"
            // comes first. The last digit of a run is never skipped, so "000" still compares as
            // "0".
            if (ei - zi != ej - zj) return ei - zi < ej - zj;
            const int c = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        // Compared as unsigned so that bytes above 127, as in UTF-8 letters, sort after ASCII
        // whether or not char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name ran out with no difference so far: the shorter goes first, "a1" before "a1b".
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

std::vector<std::string> listImageFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without pictures;
    // ImageFolderSource::open() reports both alike.
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const std::string ext = extensionOf(name);
        if (name[0] != '.' && (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".tga"))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (std::string& n : names) n = base + n;
    return names;
}

bool ImageFolderSource::open(std::string& error) {
    files_ = listImageFiles(folder_);
    if (files_.empty()) {
        error = messages::noImagesIn(folder_);
        return false;
    }
    // Kept in first_ so that next() need not read and decode this file again.
    if (!loadImage(files_[0], first_, error)) return false;
    width_ = targetWidth_ > 0 ? targetWidth_ : first_.width;
    height_ = targetHeight_ > 0 ? targetHeight_ : first_.height;
    return true;
}

bool ImageFolderSource::next(RgbaImage& frame) {
    if (nextIndex_ >= files_.size()) return false;
    const std::string& path = files_[nextIndex_];
    if (nextIndex_ == 0) {
        frame = first_;
    } else if (!loadImage(path, frame, error_)) {
        // The index stays put, so the run ends at the bad picture and another call would try the
        // same one again.
        return false;
    }
    ++nextIndex_;
    // Photos of a shoot come in both orientations and from several cameras: each is fitted.
    if (frame.width != width_ || frame.height != height_) frame = fitImage(frame, width_, height_, fit_);
    // loadImage() and fitImage() work top-down with straight alpha, so the flip and the
    // premultiplying have to come after both.
    flipRows(frame);
    premultiply(frame);
    return true;
}

}  // namespace render
