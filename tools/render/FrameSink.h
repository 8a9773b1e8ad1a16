// Where rendered frames go: a video file encoded by an ffmpeg child process, or numbered PNG
// files. Frames arrive as the effect drew them: bottom-up, premultiplied alpha.
#pragma once
#include <string>

#include "tools/render/ChildProcess.h"
#include "tools/render/FfmpegCommands.h"
#include "tools/render/RgbaImage.h"

namespace render {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool open(int width, int height, double fps, std::string& error) = 0;
    // May modify the frame (alpha conversion, row order).
    virtual bool write(RgbaImage& frame, std::string& error) = 0;
    virtual bool close(std::string& error) = 0;
    virtual std::string describe() const = 0;
};

class VideoFileSink : public FrameSink {
public:
    VideoFileSink(std::string path, EncoderChoice choice) : path_(std::move(path)), choice_(std::move(choice)) {}
    bool open(int width, int height, double fps, std::string& error) override;
    bool write(RgbaImage& frame, std::string& error) override;
    bool close(std::string& error) override;
    std::string describe() const override;

private:
    std::string path_;
    EncoderChoice choice_;
    ChildProcess encoder_;
};

class PngFrameSink : public FrameSink {
public:
    explicit PngFrameSink(std::string target) : target_(std::move(target)) {}
    bool open(int width, int height, double fps, std::string& error) override;
    bool write(RgbaImage& frame, std::string& error) override;
    bool close(std::string&) override { return true; }
    std::string describe() const override;
    // The file name of frame n (1-based): "dir/frame_000001.png" or "dir/shot_000001.png".
    std::string framePath(long n) const;

private:
    std::string target_;
    long written_ = 0;
};

}  // namespace render
