#include "tools/render/FrameSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/render/EmergencyStop.h"
#include "tools/render/ImageFiles.h"

namespace render {

std::string parentFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

namespace {

std::string hiddenSibling(const std::string& path, const std::string& tag) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string ext = extensionOf(name);
    const std::string stem = name.substr(0, name.size() - ext.size());
    // The extension stays last: ffmpeg picks the container from it.
    return folder + "." + stem + "." + tag + "-" + std::to_string(::getpid()) + ext;
}

}  // namespace

bool savePngAtomically(const std::string& path, const RgbaImage& topDown, std::string& error) {
    const std::string temporary = hiddenSibling(path, "partial");
    const emergency::RememberedFile remembered(temporary);
    if (!savePng(temporary, topDown, error)) {
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

VideoFileSink::~VideoFileSink() {
    if (encoder_.running()) encoder_.finish();
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    emergency::forgetFile(temporary_);
}

bool VideoFileSink::open(int width, int height, double fps, std::string& error) {
    temporary_ = hiddenSibling(path_, "partial");
    emergency::rememberFile(temporary_);
    encoder_.setCancel(cancel_);
    if (!encoder_.start(encodeCommand(temporary_, width, height, fps, choice_), ChildProcess::Pipe::ToStdin)) {
        error = encoder_.error() + " (is ffmpeg installed?)";
        return false;
    }
    return true;
}

bool VideoFileSink::write(RgbaImage& frame, std::string& error) {
    // Without alpha in the file, premultiplied colour is already the picture over black.
    if (choice_.keepsAlpha) unpremultiply(frame);
    if (!encoder_.writeAll(frame.pixels.data(), frame.byteSize())) {
        error = "the encoder stopped accepting frames (see ffmpeg's message above)";
        return false;
    }
    return true;
}

bool VideoFileSink::close(std::string& error) {
    const int status = encoder_.finish();
    if (status != 0) {
        error = "ffmpeg could not write " + path_;
        return false;
    }
    return true;
}

bool VideoFileSink::keep(std::string& error) {
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    emergency::forgetFile(temporary_);
    temporary_.clear();
    return true;
}

void VideoFileSink::discard() {
    if (encoder_.running()) encoder_.finish();
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    emergency::forgetFile(temporary_);
    temporary_.clear();
}

std::string VideoFileSink::describe() const {
    const char* codec = "H.264";
    switch (choice_.codec) {
        case VideoCodec::ProRes4444:
            codec = "ProRes 4444 with alpha";
            break;
        case VideoCodec::Vp9:
            codec = "VP9";
            break;
        case VideoCodec::Vp9Alpha:
            codec = "VP9 with alpha";
            break;
        default:
            break;
    }
    return path_ + " (" + codec + ")";
}

std::string PngFrameSink::framePath(long n) const {
    char number[24];
    std::snprintf(number, sizeof number, "_%06ld.png", n);
    const std::string ext = extensionOf(target_);
    if (ext == ".png") return target_.substr(0, target_.size() - 4) + number;
    const std::string dir = target_.back() == '/' ? target_ : target_ + "/";
    return dir + "frame" + number;
}

bool PngFrameSink::open(int, int, double, std::string& error) {
    if (extensionOf(target_) == ".png") return true;
    std::string dir = target_;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (::mkdir(dir.c_str(), 0777) == 0) {
        createdFolder_ = dir;
    } else if (errno != EEXIST) {
        error = "cannot create folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void PngFrameSink::discard() {
    // unlink, not remove: a folder in the way of a frame name is not ours to delete.
    for (long n = 1; n <= written_; ++n) ::unlink(framePath(n).c_str());
    written_ = 0;
    if (!createdFolder_.empty()) ::rmdir(createdFolder_.c_str());
    createdFolder_.clear();
}

bool PngFrameSink::write(RgbaImage& frame, std::string& error) {
    flipRows(frame);
    unpremultiply(frame);
    // Counted before writing: a frame that failed half-way is removed with the others.
    return savePng(framePath(++written_), frame, error);
}

std::string PngFrameSink::describe() const { return framePath(1) + " ... (PNG frames)"; }

}  // namespace render
