#include "tools/render/FfmpegCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <sys/stat.h>

namespace render {

namespace {

// "30000/1001" as a rate; invalid when it is not a positive one (ffprobe writes "0/0").
Rate probedRate(const std::string& text) {
    Rate r;
    if (!parseRate(text, r)) return Rate{};
    return r;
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
            "-show_entries",
            "stream=codec_type,codec_name,width,height,sample_aspect_ratio,avg_frame_rate,r_frame_rate,nb_frames,"
            "duration,pix_fmt,color_space,color_range,color_transfer,color_primaries,field_order"
            ":stream_tags=rotate,alpha_mode,DURATION:stream_disposition=attached_pic:stream_side_data=rotation"
            ":format=duration",
            "-of",
            "default=noprint_wrappers=0",
            ffmpegInputArgument(inputPath)};
}

namespace {

bool tagged(const std::string& value) { return !value.empty() && value != "unknown"; }

// ffprobe's matrix names as vf_scale's in_color_matrix takes them, and as zscale's matrix.
struct MatrixName {
    const char* probe;
    const char* scale;
    const char* zscale;
};
constexpr MatrixName kMatrices[] = {
    {"bt709", "bt709", "709"},
    {"smpte170m", "smpte170m", "170m"},
    {"bt470bg", "bt470", "470bg"},
    {"bt2020nc", "bt2020", "2020_ncl"},
    {"bt2020c", "bt2020", "2020_cl"},
    {"smpte240m", "smpte240m", "240m"},
    {"fcc", "fcc", "fcc"},
};

}  // namespace

InputColour inputColour(const VideoInfo& info) {
    InputColour c;
    const bool hd = info.width >= 1280 || info.height > 576;
    c.matrix = hd ? "bt709" : "bt601";
    c.zscaleMatrix = hd ? "709" : "470bg";
    for (const MatrixName& m : kMatrices)
        if (info.colorSpace == m.probe) {
            c.matrix = m.scale;
            c.zscaleMatrix = m.zscale;
        }
    // JPEG-style pixel formats are full range whatever the tag says.
    c.fullRange = info.colorRange == "pc" || info.pixelFormat.rfind("yuvj", 0) == 0;
    if (info.colorTransfer == "smpte2084")
        c.transfer = Transfer::Pq;
    else if (info.colorTransfer == "arib-std-b67")
        c.transfer = Transfer::Hlg;
    // HDR video is BT.2020 unless it says otherwise.
    if (c.transfer != Transfer::Sdr) {
        c.primaries = info.colorPrimaries == "bt709" ? "709" : "2020";
        if (!tagged(info.colorSpace)) {
            c.matrix = "bt2020";
            c.zscaleMatrix = "2020_ncl";
        }
    }
    c.interlaced =
        info.fieldOrder == "tt" || info.fieldOrder == "bb" || info.fieldOrder == "tb" || info.fieldOrder == "bt";
    return c;
}

std::vector<std::string> firstFrameCommand(const std::string& inputPath) {
    return {"ffprobe",
            "-v",
            "error",
            "-select_streams",
            "v:0",
            "-read_intervals",
            "%+#1",
            "-show_entries",
            "frame=width,height",
            "-of",
            "default=noprint_wrappers=1",
            ffmpegInputArgument(inputPath)};
}

bool parseFirstFrame(const std::string& text, int& width, int& height) {
    std::istringstream in(text);
    std::string line;
    int w = 0, h = 0;
    while (std::getline(in, line)) {
        if (line.rfind("width=", 0) == 0 && w == 0) w = std::atoi(line.c_str() + 6);
        if (line.rfind("height=", 0) == 0 && h == 0) h = std::atoi(line.c_str() + 7);
    }
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

std::vector<std::string> decodeCommand(const DecodeRequest& r) {
    std::vector<std::string> cmd = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error"};
    // The native VP9 decoder drops the alpha plane that WebM carries beside the picture.
    if (r.vp9Alpha) cmd.insert(cmd.end(), {"-c:v", "libvpx-vp9"});
    // Before -i: seeking by the input's own timestamps, then decoding up to the exact instant.
    if (r.start > 0) cmd.insert(cmd.end(), {"-ss", secondsText(r.start)});
    if (r.duration > 0) cmd.insert(cmd.end(), {"-t", secondsText(r.duration)});
    cmd.insert(cmd.end(), {"-i", ffmpegInputArgument(r.inputPath), "-map", "0:v:0"});
    const std::string w = std::to_string(r.width), h = std::to_string(r.height);
    std::string vf;
    // On the decoded fields, before anything scales rows.
    if (r.deinterlace) vf += "bwdif=mode=send_frame:parity=auto:deint=interlaced,";
    const std::string range = r.colour.fullRange ? "full" : "limited";
    if (r.toneMap) {
        // To linear light at 100 nits, tone-mapped in BT.709 primaries, back to BT.709's curve
        // as RGB: the matrix step below then has nothing left to convert.
        const std::string zrange = r.colour.fullRange ? "full" : "limited";
        vf += std::string("zscale=tin=") + (r.colour.transfer == Transfer::Pq ? "smpte2084" : "arib-std-b67") +
              ":min=" + r.colour.zscaleMatrix + ":pin=" + r.colour.primaries + ":rin=" + zrange +
              ":t=linear:npl=100,format=gbrpf32le,zscale=p=709,tonemap=tonemap=hable:desat=0,zscale=t=709,"
              "format=gbrp,";
    }
    // YUV to RGB with the input's own matrix and range (ffmpeg's default is BT.601 for all).
    vf += "scale=in_color_matrix=" + r.colour.matrix + ":in_range=" + range + ",format=rgba,";
    // ffmpeg has already turned rotated clips upright here. The last scale forces the size
    // whatever the decoder delivered (codec padding, a size change mid-stream, a non-square
    // sample aspect ratio), so the pipe never carries a frame of another size.
    // Square pixels first: fitting compares pixel counts, not the aspect a player shows.
    vf += "scale=iw*sar:ih,setsar=1,";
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
    // Frames picked by their own timestamps: frame n shows the input at n / rate even when the
    // input's frames come at uneven times.
    // Counted from the start point, not from the first frame: a clip whose first frame comes late
    // (or a cut between two frames) still has frame n at n / rate.
    if (r.fps.valid()) vf += "fps=fps=" + r.fps.text() + ":start_time=0,";
    vf += "vflip";
    cmd.insert(cmd.end(), {"-vf", vf});
    // What the filters made goes out as it is: no frame doubled or dropped after them.
    cmd.insert(cmd.end(), {"-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", w + "x" + h, "-"});
    return cmd;
}

OutputColour outputColour(int width, int height, bool fullRange) {
    OutputColour c;
    c.hd = width >= 1280 || height > 576;
    c.fullRange = fullRange;
    return c;
}

AudioAction defaultAudioEncoding(const std::string& outputPath) {
    return extensionOf(outputPath) == ".webm" ? AudioAction::Opus : AudioAction::Aac;
}

AudioAction chooseAudio(const std::string& outputPath, const std::string& codec) {
    if (codec.empty()) return AudioAction::None;
    const std::string ext = extensionOf(outputPath);
    auto among = [&codec](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (codec == n) return true;
        return false;
    };
    bool copies = false;
    if (ext == ".webm")
        copies = among({"opus", "vorbis"});
    else if (ext == ".mkv")
        copies = among({"aac", "mp3", "ac3", "eac3", "dts", "opus", "vorbis", "flac", "alac", "truehd", "pcm_s16le",
                        "pcm_s24le", "pcm_s32le", "pcm_f32le"});
    else if (ext == ".mov")
        copies = among({"aac", "mp3", "ac3", "alac", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be"});
    else
        copies = among({"aac", "mp3", "ac3", "eac3", "alac"});
    return copies ? AudioAction::Copy : defaultAudioEncoding(outputPath);
}

std::vector<std::string> encodeCommand(const EncodeRequest& r) {
    std::vector<std::string> cmd = {
        "ffmpeg",   "-nostdin",   "-hide_banner", "-loglevel",
        "error",    "-y",         "-f",           "rawvideo",
        "-pix_fmt", "rgba",       "-s",           std::to_string(r.width) + "x" + std::to_string(r.height),
        "-r",       r.fps.text(), "-i",           "-"};
    const bool audio = r.audio.action != AudioAction::None;
    if (audio) {
        if (r.audio.start > 0) cmd.insert(cmd.end(), {"-ss", secondsText(r.audio.start)});
        if (r.audio.duration > 0) cmd.insert(cmd.end(), {"-t", secondsText(r.audio.duration)});
        cmd.insert(cmd.end(), {"-i", ffmpegInputArgument(r.audio.inputPath)});
    }
    cmd.insert(cmd.end(), {"-map", "0:v:0"});
    if (audio) cmd.insert(cmd.end(), {"-map", "1:a:0"});
    // RGB to YUV by the matrix the file is tagged with, so players show the colours rendered.
    const char* matrix = r.colour.hd ? "bt709" : "smpte170m";
    const char* range = r.colour.fullRange ? "full" : "limited";
    const std::string toYuv =
        std::string("scale=out_color_matrix=") + (r.colour.hd ? "bt709" : "bt601") + ":out_range=" + range + ",format=";
    switch (r.choice.codec) {
        case VideoCodec::H264:
            // 4:2:0 needs even sizes: pad an odd edge by one pixel rather than fail.
            cmd.insert(cmd.end(), {"-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2," + toYuv + "yuv420p", "-c:v", "libx264",
                                   "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"});
            break;
        case VideoCodec::ProRes4444:
            cmd.insert(cmd.end(), {"-vf", "vflip," + toYuv + "yuva444p10le", "-c:v", "prores_ks", "-profile:v", "4444",
                                   "-pix_fmt", "yuva444p10le", "-alpha_bits", "16"});
            break;
        case VideoCodec::Vp9:
        case VideoCodec::Vp9Alpha: {
            const char* format = r.choice.codec == VideoCodec::Vp9Alpha ? "yuva420p" : "yuv420p";
            cmd.insert(cmd.end(), {"-vf", "vflip," + toYuv + format, "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "30",
                                   "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-pix_fmt", format});
            break;
        }
    }
    cmd.insert(cmd.end(), {"-colorspace", matrix, "-color_primaries", r.colour.hd ? "bt709" : "smpte170m", "-color_trc",
                           r.colour.hd ? "bt709" : "smpte170m", "-color_range", r.colour.fullRange ? "pc" : "tv"});
    switch (r.audio.action) {
        case AudioAction::Copy:
            cmd.insert(cmd.end(), {"-c:a", "copy"});
            break;
        case AudioAction::Aac:
            cmd.insert(cmd.end(), {"-c:a", "aac", "-b:a", "192k"});
            break;
        case AudioAction::Opus:
            cmd.insert(cmd.end(), {"-c:a", "libopus", "-b:a", "128k"});
            break;
        case AudioAction::None:
            break;
    }
    // The picture sets the length: sound past the last rendered frame (a cut render, --frames)
    // is not kept.
    if (audio) cmd.push_back("-shortest");
    const std::string ext = extensionOf(r.outputPath);
    if (ext == ".mp4" || ext == ".m4v" || ext == ".mov") cmd.insert(cmd.end(), {"-movflags", "+faststart"});
    cmd.push_back("file:" + r.outputPath);
    return cmd;
}

namespace {

// One [STREAM] section of ffprobe's output, as far as the renderer cares.
struct ProbedStream {
    std::string type;  // "video", "audio", ... (empty in output that has no sections)
    bool attachedPicture = false;
    VideoInfo video;
    Rate avgRate, rRate;
    double duration = 0.0;     // the stream's own
    double tagDuration = 0.0;  // Matroska's per-stream DURATION tag
    int tagRotate = 0, sideRotation = 0;
    bool haveSideRotation = false;
};

// "00:00:04.023000000" as seconds; 0 when it is not such a time.
double clockSeconds(const std::string& text) {
    double seconds = 0;
    return parseTime(text, seconds) ? seconds : 0.0;
}

void readStreamKey(ProbedStream& s, const std::string& key, const std::string& value) {
    VideoInfo& v = s.video;
    if (key == "codec_type")
        s.type = value;
    else if (key == "width")
        v.width = std::atoi(value.c_str());
    else if (key == "height")
        v.height = std::atoi(value.c_str());
    else if (key == "codec_name")
        v.codec = value;
    else if (key == "pix_fmt")
        v.pixelFormat = value;
    else if (key == "avg_frame_rate")
        s.avgRate = probedRate(value);
    else if (key == "r_frame_rate")
        s.rRate = probedRate(value);
    else if (key == "sample_aspect_ratio") {
        std::string ratio = value;
        std::replace(ratio.begin(), ratio.end(), ':', '/');
        const double sar = probedRate(ratio).value();
        v.sampleAspect = sar > 0.0 ? sar : 1.0;
    } else if (key == "nb_frames") {
        v.frameCount = std::atol(value.c_str());
        v.frameCountExact = v.frameCount > 0;
    } else if (key == "duration")
        s.duration = std::atof(value.c_str());
    else if (key == "color_space")
        v.colorSpace = value;
    else if (key == "color_range")
        v.colorRange = value;
    else if (key == "color_transfer")
        v.colorTransfer = value;
    else if (key == "color_primaries")
        v.colorPrimaries = value;
    else if (key == "field_order")
        v.fieldOrder = value;
    else if (key == "TAG:rotate")
        s.tagRotate = std::atoi(value.c_str());
    else if (key == "TAG:alpha_mode")
        v.alpha = std::atoi(value.c_str()) == 1;
    else if (key == "TAG:DURATION")
        s.tagDuration = clockSeconds(value);
    else if (key == "DISPOSITION:attached_pic")
        s.attachedPicture = std::atoi(value.c_str()) == 1;
}

}  // namespace

bool parseProbeOutput(const std::string& text, VideoInfo& info) {
    std::istringstream in(text);
    std::string line, section;
    std::vector<ProbedStream> streams(1);  // lines outside any section describe one stream
    bool sections = false;
    double formatDuration = 0.0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            if (line[1] != '/') {
                section = line.substr(1, line.size() - 2);
                if (section == "STREAM") {
                    if (sections) streams.emplace_back();
                    sections = true;
                }
            } else if (section == "SIDE_DATA") {
                section = "STREAM";
            }
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (section == "FORMAT") {
            if (key == "duration") formatDuration = std::atof(value.c_str());
        } else if (section == "SIDE_DATA") {
            if (key == "rotation") {
                streams.back().sideRotation = std::atoi(value.c_str());
                streams.back().haveSideRotation = true;
            }
        } else {
            readStreamKey(streams.back(), key, value);
        }
    }
    const ProbedStream* video = nullptr;
    std::string audioCodec;
    for (const ProbedStream& s : streams) {
        if (!video && (s.type == "video" || s.type.empty()) && !s.attachedPicture) video = &s;
        if (audioCodec.empty() && s.type == "audio") audioCodec = s.video.codec.empty() ? "unknown" : s.video.codec;
    }
    if (!video) return false;
    const ProbedStream& s = *video;
    info = s.video;
    info.audioCodec = audioCodec;
    info.rotation = s.haveSideRotation ? s.sideRotation : s.tagRotate;
    // r_frame_rate is the rate that represents every timestamp: the nominal rate of a phone clip
    // with dropped frames. It can be a time base (90000) for odd files; then the average it is.
    info.averageRate = s.avgRate;
    info.rate = s.avgRate;
    if (s.rRate.valid() && (!s.avgRate.valid() || (s.rRate.value() <= 240.0 && s.rRate.value() >= s.avgRate.value())))
        info.rate = s.rRate;
    info.fps = info.rate.value();
    if (s.duration > 0.0) {
        info.duration = s.duration;
        info.durationOfStream = true;
    } else if (s.tagDuration > 0.0) {
        info.duration = s.tagDuration;
        info.durationOfStream = true;
    } else if (info.frameCountExact && s.avgRate.valid()) {
        info.duration = static_cast<double>(info.frameCount) / s.avgRate.value();
        info.durationOfStream = true;
    } else {
        info.duration = formatDuration;
    }
    if (info.frameCount <= 0 && info.duration > 0.0 && info.fps > 0.0) {
        info.frameCount = static_cast<long>(std::lround(info.duration * info.fps));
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
