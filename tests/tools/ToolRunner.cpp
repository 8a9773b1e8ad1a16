/*
 * Starts the render tool with posix_spawn, sends its stderr to a file in a temporary folder, and
 * builds a ToolResult by reaping the process and then reading that file. One path blocks until the
 * tool ends; the other keeps the pid so a test can signal the tool or wait with a limit. A
 * positive pid marks a child still to be reaped. The remaining helpers draw test pictures in
 * memory, pipe raw RGBA frames into and out of ffmpeg, and parse ffprobe's key=value lines to
 * check results.
 */
#include "tests/tools/ToolRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tools/render/ChildProcess.h"
#include "tools/render/FfmpegCommands.h"
#include "tools/render/ImageFiles.h"

extern char** environ;

namespace tooltest {

namespace {

pid_t spawnTool(const std::vector<std::string>& args, const std::string& errPath, bool ownGroup) {
    std::vector<std::string> argv = {renderToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers are taken only once argv has its final size, since growing the vector could
    // move the strings. posix_spawn needs the closing null.
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A tool that reads stdin gets end of file at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child the leader of a new group whose id equals its pid, which is what
        // lets signalGroup address the group through pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    // argv[0] is used as a path, with no PATH search. Failure comes back as the return value,
    // which is turned into pid -1 for collect and started() to recognise.
    int rc = posix_spawn(&pid, cargv[0], &actions, &attributes, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

// Reaps the child before reading errPath, so the text is complete. A pid of 0 or less means
// nothing was started and gives the default result, exit code -1 with no text.
ToolResult collect(pid_t pid, const std::string& errPath) {
    ToolResult result;
    if (pid <= 0) return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal has no exit code and is reported as -1, the same as a tool that never
    // started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(errPath);
    std::stringstream ss;
    ss << f.rdbuf();
    result.errorText = ss.str();
    return result;
}

}  // namespace

std::string renderToolPath() {
    // An empty variable counts as unset, so the built-in path is used.
    const char* other = std::getenv("SENTRYLUME_RENDER_TOOL");
    return other && *other ? other : SENTRYLUME_RENDER_PATH;
}

ToolResult runRenderTool(const std::vector<std::string>& args) {
    // dir has to outlive collect: its destructor removes the folder with the stderr file, and it
    // runs only after the result has been built.
    TempDir dir;
    const std::string errPath = dir.file("stderr.txt");
    return collect(spawnTool(args, errPath, false), errPath);
}

RunningTool::RunningTool(const std::vector<std::string>& args) {
    // dir_ is declared before pid_, so the folder exists here, and it is removed only after the
    // destructor body has killed and reaped the tool.
    pid_ = spawnTool(args, dir_.file("stderr.txt"), true);
}

RunningTool::~RunningTool() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

void RunningTool::signalGroup(int signal) const {
    if (pid_ > 0) ::kill(-pid_, signal);
}

ToolResult RunningTool::wait() {
    ToolResult r = collect(pid_, dir_.file("stderr.txt"));
    // Once reaped, the pid may be given to another process. Clearing it keeps the destructor and
    // signalGroup from hitting that one, and makes a second wait return the default result.
    pid_ = -1;
    return r;
}

// Polls every 5 ms without reaping, then leaves the reaping and the reading of stderr to the other
// wait().
ToolResult RunningTool::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool hung = false;
    siginfo_t info;
    for (;;) {
        // With WNOHANG, waitid also returns 0 while the child is still running, so only si_pid
        // tells the two apart; it must be cleared before each call.
        info.si_pid = 0;
        // WNOWAIT leaves the exited child waitable. Without it the status would be consumed here
        // and the waitpid in collect would find no child.
        if (pid_ <= 0 || waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == pid_)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ToolResult r = wait();
    // The tool may exit by itself between the last poll and the kill; the result must still say
    // that the limit was passed.
    if (hung) r.exitCode = -1;
    return r;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sentrylume-tool-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in pattern. If it fails, path_ stays
    // empty, and the destructor then removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    int status = 0;
    render::captureOutput({"rm", "-rf", "--", path_}, status);
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    // A folder that can't be opened gives an empty list, the same as an empty folder.
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

bool writeMovingSquareClip(const std::string& path, int width, int height, int frames, int fps) {
    render::ChildProcess encoder;
    render::EncodeRequest h264;
    h264.outputPath = path;
    h264.width = width;
    h264.height = height;
    h264.fps = render::Rate{fps, 1};
    if (!encoder.start(render::encodeCommand(h264), render::ChildProcess::Pipe::ToStdin)) return false;
    render::RgbaImage frame;
    frame.resize(width, height);
    const int side = height / 4;
    for (int f = 0; f < frames; ++f) {
        // The square goes from the left edge to the right edge over the clip. At 320 x 240 with 10
        // frames, side is 60 and sx runs from 0 through 28 to 260, where 260 + 60 meets the width.
        // The max avoids dividing by zero for a single frame.
        const int sx = (width - side) * f / std::max(1, frames - 1);
        const int sy = height / 3;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = frame.at(x, y);
                const bool inSquare = x >= sx && x < sx + side && y >= sy && y < sy + side;
                // A checkerboard of 8 x 8 pixel tiles, grey 30 and 40.
                const std::uint8_t floor = static_cast<std::uint8_t>(30 + ((x / 8 + y / 8) % 2) * 10);
                p[0] = inSquare ? 240 : floor;
                p[1] = inSquare ? 230 : floor;
                p[2] = inSquare ? 220 : floor;
                p[3] = 255;
            }
        if (!encoder.writeAll(frame.pixels.data(), frame.byteSize())) return false;
    }
    return encoder.finish() == 0;
}

bool encodeClip(const std::string& path, const std::vector<render::RgbaImage>& frames, double fps,
                const std::vector<std::string>& outputArgs) {
    if (frames.empty()) return false;
    // Raw video carries no sizes, so the first frame's size is declared for the whole stream and
    // every frame has to match it.
    const int w = frames[0].width, h = frames[0].height;
    std::vector<std::string> cmd = {"ffmpeg",       "-nostdin",
                                    "-hide_banner", "-loglevel",
                                    "error",        "-y",
                                    "-f",           "rawvideo",
                                    "-pix_fmt",     "rgba",
                                    "-s",           std::to_string(w) + "x" + std::to_string(h),
                                    "-r",           std::to_string(fps),
                                    "-i",           "-"};
    // ffmpeg applies options to the next file named: those before -i describe the raw input, and
    // outputArgs, placed after it, apply to the output.
    cmd.insert(cmd.end(), outputArgs.begin(), outputArgs.end());
    cmd.push_back("file:" + path);
    render::ChildProcess encoder;
    if (!encoder.start(cmd, render::ChildProcess::Pipe::ToStdin)) return false;
    for (const render::RgbaImage& f : frames)
        if (!encoder.writeAll(f.pixels.data(), f.byteSize())) return false;
    return encoder.finish() == 0;
}

void quadrantHole(int width, int height, int box[4]) {
    // The margin is an eighth of the picture on each side, so the hole surrounds the quadrant's
    // centre. At 640 x 360 the box is 400, 225, 560, 315, around the centre 480, 270.
    box[0] = width / 2 + width / 8;
    box[1] = height / 2 + height / 8;
    box[2] = width - width / 8;
    box[3] = height - height / 8;
}

render::RgbaImage quadrantPicture(int width, int height, bool hole) {
    static const std::uint8_t colours[4][3] = {{230, 40, 30}, {40, 210, 60}, {30, 50, 220}, {235, 235, 235}};
    render::RgbaImage image;
    image.resize(width, height);
    int box[4];
    quadrantHole(width, height, box);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Index 0 to 3 as top left, top right, bottom left, bottom right, the order of
            // colours.
            const int q = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
            std::uint8_t* p = image.at(x, y);
            const bool transparent = hole && x >= box[0] && x < box[2] && y >= box[1] && y < box[3];
            for (int c = 0; c < 3; ++c) p[c] = transparent ? 0 : colours[q][c];
            p[3] = transparent ? 0 : 255;
        }
    return image;
}

render::RgbaImage turned(const render::RgbaImage& image, bool clockwise) {
    render::RgbaImage out;
    out.resize(image.height, image.width);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Clockwise: the left column of the source becomes the top row.
            const int sx = clockwise ? y : image.width - 1 - y;
            // Clockwise, for a source 4 wide and 2 high, out(0, 0) comes from (0, 1), the bottom
            // of the left column. Counter-clockwise it comes from (3, 0), the top right corner.
            const int sy = clockwise ? image.height - 1 - x : x;
            std::copy_n(image.at(sx, sy), 4, out.at(x, y));
        }
    return out;
}

int quadrantCentreDifference(const render::RgbaImage& a, const render::RgbaImage& b, bool withAlpha) {
    // 1000 is above any real channel difference, which ends at 255, so a wrong size fails every
    // sensible limit. From 8 pixels up, the sampled squares stay inside the picture.
    if (a.width != b.width || a.height != b.height || a.width < 8 || a.height < 8) return 1000;
    // At 640 x 360 r is 22, so each square has 45 x 45 = 2025 pixels, centred at x 160 or 480 and
    // y 90 or 270.
    const int r = std::max(1, std::min(a.width, a.height) / 16);
    int worst = 0;
    for (int q = 0; q < 4; ++q) {
        const int cx = a.width / 4 + (q % 2) * a.width / 2, cy = a.height / 4 + (q / 2) * a.height / 2;
        long sum[4] = {0, 0, 0, 0};
        // The differences are summed with their sign, so noise in both directions cancels out
        // while a changed colour adds up. Red and green quadrants swapped would give 190, from 230
        // against 40.
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                for (int c = 0; c < 4; ++c) sum[c] += int(a.at(x, y)[c]) - int(b.at(x, y)[c]);
        const long n = (2 * r + 1) * (2 * r + 1);
        for (int c = 0; c < (withAlpha ? 4 : 3); ++c) worst = std::max(worst, int(std::labs(sum[c]) / n));
    }
    return worst;
}

const std::vector<std::string> kIdentity = {"--set", "Look Amount=0", "--set", "Overlay Opacity=0", "-q"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Numbered PNG frames written by the tool, in order.
std::vector<render::RgbaImage> loadFrames(const std::string& prefix) {
    std::vector<render::RgbaImage> frames;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "_%06d.png", n);
        render::RgbaImage f;
        std::string error;
        // Any load failure ends the list, so a missing first frame gives an empty result.
        if (!render::loadImage(prefix + name, f, error)) break;
        frames.push_back(std::move(f));
    }
    return frames;
}

bool startStreamSender(render::ChildProcess& sender, const std::string& url, int seconds) {
    // Reading at the clip's own rate (-re) makes the stream live. A keyframe every 5 frames, 0.2 s
    // at 25 fps, lets a receiver that joins late start soon, and 1316 bytes hold seven 188-byte TS
    // packets. The url must not already have a query part.
    return sender.start({"ffmpeg",
                         "-nostdin",
                         "-hide_banner",
                         "-loglevel",
                         "error",
                         "-re",
                         "-f",
                         "lavfi",
                         "-i",
                         "testsrc2=size=64x48:rate=25",
                         "-t",
                         std::to_string(seconds),
                         "-c:v",
                         "libx264",
                         "-preset",
                         "ultrafast",
                         "-tune",
                         "zerolatency",
                         "-g",
                         "5",
                         "-f",
                         "mpegts",
                         url + "?pkt_size=1316"},
                        render::ChildProcess::Pipe::None);
}

bool runFfmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    int status = 0;
    render::captureOutput(args, status);
    return status == 0;
}

std::map<std::string, std::string> probeStream(const std::string& path, const std::string& selector) {
    int status = 0;
    const std::string text =
        render::captureOutput({"ffprobe", "-v", "error", "-select_streams", selector, "-show_entries",
                               "stream:stream_tags", "-of", "default=noprint_wrappers=1", "file:" + path},
                              status);
    std::map<std::string, std::string> entries;
    std::istringstream in(text);
    std::string line;
    while (status == 0 && std::getline(in, line)) {
        const auto eq = line.find('=');
        // Splitting at the first equals sign keeps later ones in the value. emplace keeps the
        // first entry if a key repeats.
        if (eq != std::string::npos) entries.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return entries;
}

bool probeVideo(const std::string& path, ProbedVideo& out) {
    int status = 0;
    const std::string text =
        render::captureOutput({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=codec_name,width,height,nb_read_frames,pix_fmt:format=duration", "-of",
                               "default=noprint_wrappers=1", "file:" + path},
                              status);
    if (status != 0) return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "width")
            out.width = std::atoi(value.c_str());
        else if (key == "height")
            out.height = std::atoi(value.c_str());
        else if (key == "nb_read_frames")
            out.frames = std::atol(value.c_str());
        else if (key == "pix_fmt")
            out.pixelFormat = value;
        else if (key == "codec_name")
            out.codec = value;
        else if (key == "duration")
            out.duration = std::atof(value.c_str());
    }
    // ffprobe can succeed on a file without video and still print the container's duration, so a
    // width is what proves that a video stream was found.
    return out.width > 0;
}

bool decodeVideo(const std::string& path, std::vector<render::RgbaImage>& frames) {
    ProbedVideo v;
    if (!probeVideo(path, v)) return false;
    const int w = v.width, h = v.height;
    std::vector<std::string> cmd = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error"};
    // A decoder choice only applies to the input that follows it, so this has to go in before -i.
    if (v.codec == "vp9") cmd.insert(cmd.end(), {"-c:v", "libvpx-vp9"});
    cmd.insert(cmd.end(), {"-i", "file:" + path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    render::ChildProcess decoder;
    if (!decoder.start(cmd, render::ChildProcess::Pipe::FromStdout)) return false;
    frames.clear();
    for (;;) {
        render::RgbaImage f;
        f.resize(w, h);
        const std::size_t got = decoder.readFull(f.pixels.data(), f.byteSize());
        // A short read is the end of the stream or a cut-off frame; either way the partial picture
        // is dropped, and finish() then tells whether decoding went well.
        if (got != f.byteSize()) break;
        frames.push_back(std::move(f));
    }
    return decoder.finish() == 0 && !frames.empty();
}

}  // namespace tooltest
