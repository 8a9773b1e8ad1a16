#include "tools/render/FrameSource.h"

#include <algorithm>
#include <dirent.h>

#include "tools/render/FfmpegCommands.h"
#include "tools/render/ImageFiles.h"

namespace render {

bool VideoFileSource::open(std::string& error) {
    int status = 0;
    const std::string probe = captureOutput(probeCommand(path_), status);
    VideoInfo info;
    if (status != 0 || !parseProbeOutput(probe, info)) {
        error = status == -1 && probe.empty() ? "cannot run ffprobe (is ffmpeg installed?)"
                                              : "no readable video stream in " + path_;
        return false;
    }
    width_ = info.width;
    height_ = info.height;
    fps_ = info.fps;
    frameCount_ = info.frameCount;
    if (!decoder_.start(decodeCommand(path_), ChildProcess::Pipe::FromStdout)) {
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
    const int status = decoder_.finish();
    if (got != 0) error_ = "the decoder stopped in the middle of a frame";
    else if (status != 0) error_ = "ffmpeg could not decode " + path_;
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
    flipRows(frame);
    premultiply(frame);
    return true;
}

}  // namespace render
