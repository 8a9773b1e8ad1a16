#include "tools/render/FfmpegCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

namespace render {

namespace {

std::string fpsText(double fps) {
    std::ostringstream s;
    s.precision(10);
    s << fps;
    return s.str();
}

// "30000/1001" or "25" as frames per second; 0 when it is not a positive rate.
double parseRate(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    double num = std::strtod(s, &end);
    if (end == s) return 0.0;
    double den = 1.0;
    if (*end == '/') {
        const char* d = end + 1;
        den = std::strtod(d, &end);
        if (end == d) return 0.0;
    }
    if (!(den > 0.0) || !(num > 0.0) || !std::isfinite(num / den)) return 0.0;
    return num / den;
}

}  // namespace

std::string extensionOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

EncoderChoice chooseEncoder(const std::string& outputPath, bool wantAlpha) {
    EncoderChoice choice;
    std::string ext = extensionOf(outputPath);
    if (ext == ".webm") {
        choice.codec = wantAlpha ? VideoCodec::Vp9Alpha : VideoCodec::Vp9;
        choice.keepsAlpha = wantAlpha;
    } else if (ext == ".mov" && wantAlpha) {
        choice.codec = VideoCodec::ProRes4444;
        choice.keepsAlpha = true;
    } else if (wantAlpha) {
        choice.note = "H.264 keeps no alpha: transparent areas come out black (write .mov or .webm to keep it)";
    }
    return choice;
}

bool isLiveInput(const std::string& path) {
    static const char* const kSchemes[] = {"http://", "https://", "rtsp://", "rtsps://", "rtmp://",    "rtmps://",
                                           "udp://",  "tcp://",   "srt://",  "rtp://",   "hls+http://"};
    for (const char* scheme : kSchemes)
        if (path.rfind(scheme, 0) == 0) return true;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string ffmpegInputArgument(const std::string& path) {
    if (!isLiveInput(path)) return "file:" + path;
    // A device goes by its absolute path: ffmpeg picks the capture format from the name.
    if (path.find("://") == std::string::npos && path[0] != '/') {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real) {
            std::string absolute = real;
            std::free(real);
            return absolute;
        }
    }
    return path;
}

std::vector<std::string> probeCommand(const std::string& inputPath) {
    return {"ffprobe",
            "-v",
            "error",
            "-select_streams",
            "v:0",
            "-show_entries",
            "stream=codec_name,width,height,sample_aspect_ratio,avg_frame_rate,r_frame_rate,nb_frames,duration"
            ":stream_tags=rotate,alpha_mode:stream_side_data=rotation:format=duration",
            "-of",
            "default=noprint_wrappers=0",
            ffmpegInputArgument(inputPath)};
}

std::vector<std::string> decodeCommand(const DecodeRequest& r) {
    std::vector<std::string> cmd = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error"};
    // The native VP9 decoder drops the alpha plane that WebM carries beside the picture.
    if (r.vp9Alpha) cmd.insert(cmd.end(), {"-c:v", "libvpx-vp9"});
    cmd.insert(cmd.end(), {"-i", ffmpegInputArgument(r.inputPath), "-map", "0:v:0"});
    const std::string w = std::to_string(r.width), h = std::to_string(r.height);
    // ffmpeg has already turned rotated clips upright here. The last scale forces the size
    // whatever the decoder delivered (codec padding, a size change mid-stream, a non-square
    // sample aspect ratio), so the pipe never carries a frame of another size.
    // Square pixels first: fitting compares pixel counts, not the aspect a player shows.
    std::string vf = "format=rgba,scale=iw*sar:ih,setsar=1,";
    switch (r.fit) {
        case Fit::Stretch:
            break;
        case Fit::Letterbox:
            vf += "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
                  ":(ow-iw)/2:(oh-ih)/2:color=black,";
            break;
        case Fit::Crop:
            vf += "scale=" + w + ":" + h + ":force_original_aspect_ratio=increase,crop=" + w + ":" + h + ",";
            break;
    }
    vf += "scale=" + w + ":" + h + ",setsar=1,";
    if (r.fps > 0) vf += "fps=" + fpsText(r.fps) + ",";
    vf += "vflip";
    cmd.insert(cmd.end(), {"-vf", vf, "-f", "rawvideo", "-pix_fmt", "rgba", "-s", w + "x" + h, "-"});
    return cmd;
}

std::vector<std::string> encodeCommand(const std::string& outputPath, int width, int height, double fps,
                                       const EncoderChoice& choice) {
    std::vector<std::string> cmd = {
        "ffmpeg",   "-nostdin",   "-hide_banner", "-loglevel",
        "error",    "-y",         "-f",           "rawvideo",
        "-pix_fmt", "rgba",       "-s",           std::to_string(width) + "x" + std::to_string(height),
        "-r",       fpsText(fps), "-i",           "-"};
    switch (choice.codec) {
        case VideoCodec::H264:
            // 4:2:0 needs even sizes: pad an odd edge by one pixel rather than fail.
            cmd.insert(cmd.end(), {"-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset",
                                   "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
            break;
        case VideoCodec::ProRes4444:
            cmd.insert(cmd.end(), {"-vf", "vflip", "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt",
                                   "yuva444p10le", "-alpha_bits", "16"});
            break;
        case VideoCodec::Vp9:
        case VideoCodec::Vp9Alpha:
            cmd.insert(cmd.end(), {"-vf", "vflip", "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "30", "-deadline",
                                   "realtime", "-cpu-used", "8", "-row-mt", "1", "-pix_fmt",
                                   choice.codec == VideoCodec::Vp9Alpha ? "yuva420p" : "yuv420p"});
            break;
    }
    cmd.push_back("file:" + outputPath);
    return cmd;
}

bool parseProbeOutput(const std::string& text, VideoInfo& info) {
    std::istringstream in(text);
    std::string line, section;
    double avgRate = 0.0, rRate = 0.0, duration = 0.0, formatDuration = 0.0;
    int tagRotate = 0, sideRotation = 0;
    bool haveSideRotation = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            if (line[1] != '/')
                section = line.substr(1, line.size() - 2);
            else if (section == "SIDE_DATA")
                section = "STREAM";
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (section == "FORMAT") {
            if (key == "duration") formatDuration = std::atof(value.c_str());
        } else if (section == "SIDE_DATA") {
            if (key == "rotation") {
                sideRotation = std::atoi(value.c_str());
                haveSideRotation = true;
            }
        } else if (key == "width")
            info.width = std::atoi(value.c_str());
        else if (key == "height")
            info.height = std::atoi(value.c_str());
        else if (key == "codec_name")
            info.codec = value;
        else if (key == "avg_frame_rate")
            avgRate = parseRate(value);
        else if (key == "r_frame_rate")
            rRate = parseRate(value);
        else if (key == "sample_aspect_ratio") {
            std::string ratio = value;
            std::replace(ratio.begin(), ratio.end(), ':', '/');
            const double sar = parseRate(ratio);
            info.sampleAspect = sar > 0.0 ? sar : 1.0;
        } else if (key == "nb_frames") {
            info.frameCount = std::atol(value.c_str());
            info.frameCountExact = info.frameCount > 0;
        } else if (key == "duration")
            duration = std::atof(value.c_str());
        else if (key == "TAG:rotate")
            tagRotate = std::atoi(value.c_str());
        else if (key == "TAG:alpha_mode")
            info.alpha = std::atoi(value.c_str()) == 1;
    }
    info.rotation = haveSideRotation ? sideRotation : tagRotate;
    info.fps = avgRate > 0.0 ? avgRate : rRate;
    if (duration <= 0.0) duration = formatDuration;
    if (info.frameCount <= 0 && duration > 0.0 && info.fps > 0.0) {
        info.frameCount = static_cast<long>(std::lround(duration * info.fps));
        info.frameCountExact = false;
    }
    if (info.frameCount < 0) info.frameCount = 0;
    return info.width > 0 && info.height > 0;
}

void displaySize(const VideoInfo& info, int& width, int& height) {
    width = info.width;
    height = info.height;
    if (info.sampleAspect > 0.0 && std::fabs(info.sampleAspect - 1.0) > 1e-6)
        width = std::max(1, static_cast<int>(std::lround(width * info.sampleAspect)));
    const int quarterTurns = ((info.rotation % 360) + 360) % 360;
    if (quarterTurns == 90 || quarterTurns == 270) std::swap(width, height);
}

}  // namespace render
