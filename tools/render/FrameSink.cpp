#include "tools/render/FrameSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "tools/render/ImageFiles.h"

namespace render {

bool VideoFileSink::open(int width, int height, double fps, std::string& error) {
    if (!encoder_.start(encodeCommand(path_, width, height, fps, choice_), ChildProcess::Pipe::ToStdin)) {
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

std::string VideoFileSink::describe() const {
    const char* codec = "H.264";
    switch (choice_.codec) {
        case VideoCodec::ProRes4444: codec = "ProRes 4444 with alpha"; break;
        case VideoCodec::Vp9: codec = "VP9"; break;
        case VideoCodec::Vp9Alpha: codec = "VP9 with alpha"; break;
        default: break;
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
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot create folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PngFrameSink::write(RgbaImage& frame, std::string& error) {
    flipRows(frame);
    unpremultiply(frame);
    return savePng(framePath(++written_), frame, error);
}

std::string PngFrameSink::describe() const { return framePath(1) + " ... (PNG frames)"; }

}  // namespace render
