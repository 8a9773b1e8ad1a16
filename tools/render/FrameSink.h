// Where rendered frames go: a video file encoded by an ffmpeg child process, or numbered PNG
// files. Frames arrive as the effect drew them: bottom-up, premultiplied alpha. Nothing appears
// under the final name until the render is kept: a failed render leaves no trace and an existing
// file is only replaced by a finished one.
#pragma once
#include <atomic>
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
    // Finishes writing (the encoder completes the file).
    virtual bool close(std::string& error) = 0;
    // After close: puts the result under its final name.
    virtual bool keep(std::string& error) = 0;
    // Removes everything written so far (after close, or instead of it).
    virtual void discard() = 0;
    virtual std::string describe() const = 0;
    // Once *cancel becomes true, a write or close that waits on a stalled destination gives up
    // soon, and close() lets an encoder complete the file only while it keeps working. Set
    // before open().
    void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

protected:
    const std::atomic<bool>* cancel_ = nullptr;
};

class VideoFileSink : public FrameSink {
public:
    VideoFileSink(std::string path, EncoderChoice choice) : path_(std::move(path)), choice_(std::move(choice)) {}
    ~VideoFileSink() override;
    bool open(int width, int height, double fps, std::string& error) override;
    bool write(RgbaImage& frame, std::string& error) override;
    bool close(std::string& error) override;
    bool keep(std::string& error) override;
    void discard() override;
    std::string describe() const override;
    // Where the encoder writes until the file is kept: beside the target, hidden, same extension.
    const std::string& temporaryPath() const { return temporary_; }

private:
    std::string path_;
    std::string temporary_;
    EncoderChoice choice_;
    ChildProcess encoder_;
};

class PngFrameSink : public FrameSink {
public:
    explicit PngFrameSink(std::string target) : target_(std::move(target)) {}
    bool open(int width, int height, double fps, std::string& error) override;
    bool write(RgbaImage& frame, std::string& error) override;
    bool close(std::string&) override { return true; }
    bool keep(std::string&) override { return true; }
    void discard() override;
    std::string describe() const override;
    // The file name of frame n (1-based): "dir/frame_000001.png" or "dir/shot_000001.png".
    std::string framePath(long n) const;

private:
    std::string target_;
    std::string createdFolder_;  // removed again on discard
    long written_ = 0;
};

// The folder a file or "dir/" target lives in ("." for a bare name).
std::string parentFolder(const std::string& path);
// Writes a PNG under a temporary name and renames it, so a failure leaves no partial file.
bool savePngAtomically(const std::string& path, const RgbaImage& topDown, std::string& error);

}  // namespace render
