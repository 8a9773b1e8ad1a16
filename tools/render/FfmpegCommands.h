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

// How a picture of another aspect ratio fills the output size.
enum class Fit { Stretch, Letterbox, Crop };

// Whether ffmpeg reads this input live: a network URL or a capture device (no stated length, no
// second open for probing a pipe).
bool isLiveInput(const std::string& path);
// The input as ffmpeg's -i argument: files get "file:", so a name that looks like a protocol or an
// option stays a file name; live inputs go as given.
std::string ffmpegInputArgument(const std::string& path);

std::vector<std::string> probeCommand(const std::string& inputPath);

struct DecodeRequest {
    std::string inputPath;
    int width = 0, height = 0;  // the size every frame is delivered at
    Fit fit = Fit::Letterbox;
    double fps = 0.0;       // > 0: resample to this rate (duplicate or drop frames)
    bool vp9Alpha = false;  // read with libvpx, the decoder that keeps VP9's alpha plane
};
// Whatever the codec, container, rotation, padding or sample aspect ratio, the frames on the pipe
// are exactly width x height RGBA, bottom-up.
std::vector<std::string> decodeCommand(const DecodeRequest& request);
std::vector<std::string> encodeCommand(const std::string& outputPath, int width, int height, double fps,
                                       const EncoderChoice& choice);

// What ffprobe reports about the first video stream.
struct VideoInfo {
    int width = 0;  // as coded, before rotation and sample aspect ratio
    int height = 0;
    double fps = 0.0;              // 0 when unknown
    long frameCount = 0;           // 0 when unknown (then estimated from the duration when possible)
    bool frameCountExact = false;  // stated by the container, not estimated from the duration
    std::string codec;
    int rotation = 0;  // degrees, as the display matrix or rotate tag states it
    double sampleAspect = 1.0;
    bool alpha = false;  // the container marks an alpha plane (VP9 in WebM/Matroska)
};

// Parses ffprobe's sectioned "key=value" output; false when no usable width and height were found.
bool parseProbeOutput(const std::string& text, VideoInfo& info);
// The size a player shows: the sample aspect ratio applied to the width, then a quarter turn
// swapping the sides. Sides stay even-friendly whole pixels, at least 1.
void displaySize(const VideoInfo& info, int& width, int& height);

// The lower-case extension of a path including the dot, or an empty text.
std::string extensionOf(const std::string& path);

}  // namespace render
