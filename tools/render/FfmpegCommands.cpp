#include "tools/render/FfmpegCommands.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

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

std::vector<std::string> probeCommand(const std::string& inputPath) {
    return {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
            "stream=width,height,avg_frame_rate,r_frame_rate,nb_frames,duration", "-of", "default=noprint_wrappers=1",
            "file:" + inputPath};
}

std::vector<std::string> decodeCommand(const std::string& inputPath) {
    // "file:" keeps a path that looks like a protocol or an option from being read as one.
    return {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", "file:" + inputPath, "-map", "0:v:0",
            "-vf", "vflip", "-f", "rawvideo", "-pix_fmt", "rgba", "-"};
}

std::vector<std::string> encodeCommand(const std::string& outputPath, int width, int height, double fps,
                                       const EncoderChoice& choice) {
    std::vector<std::string> cmd = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                    "-f", "rawvideo", "-pix_fmt", "rgba",
                                    "-s", std::to_string(width) + "x" + std::to_string(height),
                                    "-r", fpsText(fps), "-i", "-"};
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
    std::string line;
    double avgRate = 0.0, rRate = 0.0, duration = 0.0;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "width") info.width = std::atoi(value.c_str());
        else if (key == "height") info.height = std::atoi(value.c_str());
        else if (key == "avg_frame_rate") avgRate = parseRate(value);
        else if (key == "r_frame_rate") rRate = parseRate(value);
        else if (key == "nb_frames") info.frameCount = std::atol(value.c_str());
        else if (key == "duration") duration = std::atof(value.c_str());
    }
    info.fps = avgRate > 0.0 ? avgRate : rRate;
    if (info.frameCount <= 0 && duration > 0.0 && info.fps > 0.0)
        info.frameCount = static_cast<long>(std::lround(duration * info.fps));
    if (info.frameCount < 0) info.frameCount = 0;
    return info.width > 0 && info.height > 0;
}

}  // namespace render
