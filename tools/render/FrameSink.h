// Where rendered frames go: a video file encoded by an ffmpeg child process, or numbered PNG
// files. Frames arrive as the effect drew them: bottom-up, premultiplied alpha. Nothing appears
// under the final name until the render is kept: a failed render leaves no trace and an existing
// file is only replaced by a finished one.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>

#include "tools/render/ChildProcess.h"
#include "tools/render/FfmpegCommands.h"
#include "tools/render/RgbaImage.h"

namespace render {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool open(int width, int height, Rate fps, std::string& error) = 0;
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

// How a video output is made besides its size and rate.
struct VideoSinkRequest {
    EncoderChoice choice;
    bool fullRange = false;  // the input had full-range levels: keep them
    AudioRequest audio;      // the input's sound, muxed beside the picture
};

class VideoFileSink : public FrameSink {
public:
    VideoFileSink(std::string path, VideoSinkRequest request) : path_(std::move(path)), request_(std::move(request)) {}
    ~VideoFileSink() override;
    bool open(int width, int height, Rate fps, std::string& error) override;
    bool write(RgbaImage& frame, std::string& error) override;
    bool close(std::string& error) override;
    bool keep(std::string& error) override;
    void discard() override;
    std::string describe() const override;
    // Where the encoder writes until the file is kept: beside the target, hidden, same extension.
    const std::string& temporaryPath() const { return temporary_; }

private:
    // What the encoder said (it runs at -loglevel error), with the hidden
    // name replaced by the target's; the last few lines joined.
    std::string encoderLog() const;
    bool failWithLog(int status, std::string& error);

    std::string path_;
    std::string temporary_;
    VideoSinkRequest request_;
    ChildProcess encoder_;
    int log_ = -1;  // an in-memory file that takes the encoder's stderr
};

// Frames are written under hidden names and renamed when the render is kept, so a failed render
// leaves an earlier render's frames as they were. Once kept, frames of the same naming pattern
// beyond this render's last (left by an earlier, longer render) are removed: the folder then holds
// exactly this render's sequence. Other files are never touched.
class PngFrameSink : public FrameSink {
public:
    explicit PngFrameSink(std::string target) : target_(std::move(target)) {}
    ~PngFrameSink() override;
    bool open(int width, int height, Rate fps, std::string& error) override;
    bool write(RgbaImage& frame, std::string& error) override;
    bool close(std::string&) override { return true; }
    bool keep(std::string& error) override;
    void discard() override;
    std::string describe() const override;
    // The file name of frame n (1-based): "dir/frame_000001.png" or "dir/shot_000001.png".
    std::string framePath(long n) const;
    // Where frame n waits until the render is kept.
    std::string stagedPath(long n) const;

private:
    bool removeStaleFrames(std::string& error) const;

    std::string target_;
    std::string createdFolder_;  // removed again on discard
    long written_ = 0;
    long kept_ = 0;  // frames renamed to their final names
};

// The folder a file or "dir/" target lives in ("." for a bare name).
std::string parentFolder(const std::string& path);
// Writes the bytes under a hidden temporary name beside path and renames it into place, so a
// failure leaves no partial file and an existing file is only replaced by a complete one. Errors
// name path, not the temporary.
bool saveFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error);
// Writes a PNG under a temporary name and renames it, so a failure leaves no partial file and an
// existing file is only replaced by a complete one. Errors name path, not the temporary.
bool savePngAtomically(const std::string& path, const RgbaImage& topDown, std::string& error);

}  // namespace render
