// The ffmpeg and ffprobe command lines the renderer runs, built as argument vectors. Raw frames
// cross the pipes as RGBA bytes with rows bottom-up, the order OpenGL uses, so the vertical flip
// happens inside ffmpeg instead of in a copy on our side.
#pragma once
#include <string>
#include <vector>

namespace render {

// How the output video is encoded, chosen from the file extension and the need for alpha.
enum class VideoCodec { H264, ProRes4444, Vp9, Vp9Alpha };

struct EncoderChoice {
    VideoCodec codec = VideoCodec::H264;
    bool keepsAlpha = false;
    std::string note;  // a warning for the user when alpha is wanted but cannot be kept
};

// .mov keeps alpha through ProRes 4444, .webm through VP9 with alpha; every other extension
// gets H.264 (which drops alpha: transparent areas come out black).
EncoderChoice chooseEncoder(const std::string& outputPath, bool wantAlpha);

std::vector<std::string> probeCommand(const std::string& inputPath);
std::vector<std::string> decodeCommand(const std::string& inputPath);
std::vector<std::string> encodeCommand(const std::string& outputPath, int width, int height, double fps,
                                       const EncoderChoice& choice);

// What ffprobe reports about the first video stream.
struct VideoInfo {
    int width = 0;
    int height = 0;
    double fps = 0.0;     // 0 when unknown
    long frameCount = 0;  // 0 when unknown (then estimated from the duration when possible)
};

// Parses ffprobe's "key=value" lines; false when no usable width and height were found.
bool parseProbeOutput(const std::string& text, VideoInfo& info);

// The lower-case extension of a path including the dot, or an empty text.
std::string extensionOf(const std::string& path);

}  // namespace render
