// The ffmpeg and ffprobe command lines the renderer runs, built as argument vectors. Raw frames
// cross the pipes as RGBA bytes with rows bottom-up, the order OpenGL uses, so the vertical flip
// happens inside ffmpeg instead of in a copy on our side.
#pragma once
#include <string>
#include <vector>

#include "tools/render/MediaTime.h"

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

// ffmpeg refuses a picture once its sides plus 128-pixel margins, at 8 bytes a pixel, reach
// 2^31 bytes.
inline constexpr long long kMaxFfmpegPixels = ((1LL << 31) - 1) / 8;
inline bool fitsFfmpegPicture(int width, int height) {
    return (static_cast<long long>(width) + 128) * (static_cast<long long>(height) + 128) < kMaxFfmpegPixels;
}

// How a picture of another aspect ratio fills the output size.
enum class Fit { Stretch, Letterbox, Crop };

// Whether ffmpeg reads this input live: a network URL or a capture device (no stated length, no
// second open for probing a pipe).
bool isLiveInput(const std::string& path);
// The input as ffmpeg's -i argument: files get "file:", so a name that looks like a protocol or an
// option stays a file name; live inputs go as given.
std::string ffmpegInputArgument(const std::string& path);

std::vector<std::string> probeCommand(const std::string& inputPath);
// Decodes the first frame only: its size is what the decoder delivers, which codecs that place
// the picture inside padding (Theora) state otherwise in the stream header.
std::vector<std::string> firstFrameCommand(const std::string& inputPath);
// The "width=" and "height=" of firstFrameCommand's output; false when either is missing.
bool parseFirstFrame(const std::string& text, int& width, int& height);

// What ffprobe reports about the first video stream (cover pictures skipped) and the first audio
// stream.
struct VideoInfo {
    int width = 0;  // as coded, before rotation and sample aspect ratio
    int height = 0;
    double fps = 0.0;              // the rate frames are resampled to by default (rate.value()); 0 when unknown
    Rate rate;                     // the stream's nominal rate (r_frame_rate when plausible, else the average)
    Rate averageRate;              // frames over duration: below the nominal rate when frames come unevenly
    long frameCount = 0;           // 0 when unknown (then estimated from the duration when possible)
    bool frameCountExact = false;  // stated by the container, not estimated from the duration
    // How long the video stream lasts, in seconds (0 when unknown). From the stream itself when
    // durationOfStream, else the container's, which may include a longer audio track.
    double duration = 0.0;
    bool durationOfStream = false;
    std::string codec;
    std::string pixelFormat;
    int rotation = 0;  // degrees, as the display matrix or rotate tag states it
    double sampleAspect = 1.0;
    bool alpha = false;  // the container marks an alpha plane (VP9 in WebM/Matroska)
    // Colour tags as ffprobe names them; empty or "unknown" when untagged.
    std::string colorSpace, colorRange, colorTransfer, colorPrimaries;
    std::string fieldOrder;  // "progressive", "tt", "bb", "tb", "bt" or empty
    std::string audioCodec;  // empty: no audio stream
};

// Parses ffprobe's sectioned "key=value" output; false when no usable width and height were found.
bool parseProbeOutput(const std::string& text, VideoInfo& info);
// The size a player shows: the sample aspect ratio applied to the width, then a quarter turn
// swapping the sides. Sides stay even-friendly whole pixels, at least 1.
void displaySize(const VideoInfo& info, int& width, int& height);

// How the input's pixels are to be read as colours, from its tags; untagged video is read the
// way players read it: BT.709 when HD (1280 wide or more than 576 lines), BT.601 below.
enum class Transfer { Sdr, Pq, Hlg };
struct InputColour {
    std::string matrix = "bt601";  // vf_scale's in_color_matrix name
    bool fullRange = false;
    Transfer transfer = Transfer::Sdr;
    std::string primaries = "bt709";     // zscale's name, for tone mapping
    std::string zscaleMatrix = "470bg";  // zscale's name of the matrix, for tone mapping
    bool interlaced = false;
};
InputColour inputColour(const VideoInfo& info);

struct DecodeRequest {
    std::string inputPath;
    int width = 0, height = 0;  // the size every frame is delivered at
    Fit fit = Fit::Letterbox;
    Rate fps;               // valid: frames resampled to this rate by their timestamps
    double start = 0.0;     // seconds into the input
    double duration = 0.0;  // > 0: read at most this long
    bool vp9Alpha = false;  // read with libvpx, the decoder that keeps VP9's alpha plane
    InputColour colour;
    bool deinterlace = false;  // only frames the decoder marks as interlaced are changed
    bool toneMap = false;      // PQ or HLG brought down to SDR BT.709
};
// Whatever the codec, container, rotation, padding or sample aspect ratio, the frames on the pipe
// are exactly width x height RGBA, bottom-up.
std::vector<std::string> decodeCommand(const DecodeRequest& request);

// The colours the output is tagged with and encoded in: BT.709 for HD, BT.601 (SMPTE 170M)
// below, limited range unless the input had full range.
struct OutputColour {
    bool hd = true;
    bool fullRange = false;
};
OutputColour outputColour(int width, int height, bool fullRange);

// The input's sound, carried into the encoded output.
enum class AudioAction { None, Copy, Aac, Opus };
struct AudioRequest {
    AudioAction action = AudioAction::None;
    std::string inputPath;
    double start = 0.0;     // seconds into the input, as for the picture
    double duration = 0.0;  // > 0: at most this long
};
// Copied when the output container takes the input's codec as it is, else encoded to what the
// container expects: AAC in MP4/MOV/MKV, Opus in WebM.
AudioAction chooseAudio(const std::string& outputPath, const std::string& audioCodec);
// What the container's sound is encoded to when it is not copied.
AudioAction defaultAudioEncoding(const std::string& outputPath);

struct EncodeRequest {
    std::string outputPath;
    int width = 0, height = 0;
    Rate fps;
    EncoderChoice choice;
    OutputColour colour;
    AudioRequest audio;
};
std::vector<std::string> encodeCommand(const EncodeRequest& request);

// The lower-case extension of a path including the dot, or an empty text.
std::string extensionOf(const std::string& path);

}  // namespace render
