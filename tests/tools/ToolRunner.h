// Runs the built sentrylume-render as a child process and collects its exit status and stderr,
// plus small helpers for making clips and reading results back with ffmpeg's own tools.
// SENTRYLUME_RENDER_TOOL in the environment points the suite at another build of the tool (to
// show what an older one gets wrong).
#pragma once
#include <map>
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tools/render/ChildProcess.h"
#include "tools/render/RgbaImage.h"

namespace tooltest {

struct ToolResult {
    int exitCode = -1;
    std::string errorText;  // everything the tool wrote to stderr
};

std::string renderToolPath();
ToolResult runRenderTool(const std::vector<std::string>& args);

// Names in a folder (no "." entries), sorted.
std::vector<std::string> listFolder(const std::string& path);

// A fresh empty folder under the system temp folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> list() const { return listFolder(path_); }

private:
    std::string path_;
};

// The tool started in a process group of its own, as a shell starts a foreground job, so a
// signal can go to the whole group the way a terminal's Ctrl-C does.
class RunningTool {
public:
    explicit RunningTool(const std::vector<std::string>& args);
    ~RunningTool();
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signalGroup(int signal) const;
    ToolResult wait();
    // Waits at most `limit`; a tool still running then is killed (SIGKILL) and reported with
    // exitCode -1, so a tool that hangs fails the test instead of stalling it.
    ToolResult wait(std::chrono::milliseconds limit);

private:
    TempDir dir_;
    pid_t pid_ = -1;
};

// A clip of a bright square moving over a dark, slightly textured floor: enough motion and
// contrast for the tracker to find a target within a few frames.
bool writeMovingSquareClip(const std::string& path, int width, int height, int frames, int fps);

// Top-down straight-alpha frames encoded by ffmpeg with the given output arguments (codec,
// pixel format, metadata) into path.
bool encodeClip(const std::string& path, const std::vector<render::RgbaImage>& frames, double fps,
                const std::vector<std::string>& outputArgs);

// A picture no flip or turn leaves unchanged: four coloured quadrants (red top left, green top
// right, blue bottom left, white bottom right). With a hole, a rectangle inside the white quadrant
// is fully transparent.
render::RgbaImage quadrantPicture(int width, int height, bool hole = false);
// The hole of quadrantPicture as x0, y0, x1, y1 (exclusive).
void quadrantHole(int width, int height, int box[4]);

// The picture turned a quarter clockwise (or counter-clockwise).
render::RgbaImage turned(const render::RgbaImage& image, bool clockwise);

// Largest per-channel difference (colour only, or with alpha) averaged over a small square around
// each of the quadrant centres: robust to codec noise and edges, blind to nothing that moves,
// flips or recolours a quadrant.
int quadrantCentreDifference(const render::RgbaImage& a, const render::RgbaImage& b, bool withAlpha = false);

// The effect drawing nothing of its own: the look mixed out and the overlay off, and quiet.
extern const std::vector<std::string> kIdentity;
// The arguments followed by more.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more);
// Numbered PNG frames the tool wrote ("dir/frame" for dir/frame_000001.png ...), in order, up to
// the first missing number.
std::vector<render::RgbaImage> loadFrames(const std::string& prefix);

// Starts a live H.264 stream in MPEG-TS to url (udp://...), the way a camera or an encoder sends
// one, for at most `seconds`; the child stops it when it goes.
bool startStreamSender(render::ChildProcess& sender, const std::string& url, int seconds);

// ffmpeg with the given arguments after its quiet, overwriting options; true when it succeeded.
bool runFfmpeg(std::vector<std::string> args);

// ffprobe's stream entries (codec_type, duration, color_space, tags as "TAG:NAME"...) for the
// first stream the selector picks ("v:0", "a:0"); empty when there is none.
std::map<std::string, std::string> probeStream(const std::string& path, const std::string& selector);

struct ProbedVideo {
    int width = 0, height = 0;
    long frames = 0;
    double duration = 0.0;
    std::string pixelFormat;
    std::string codec;
};
// Decodes the whole file (exact frame count).
bool probeVideo(const std::string& path, ProbedVideo& out);

// Every frame of a rendered video as ffmpeg decodes it (VP9 through libvpx, which reads the alpha
// plane), top-down RGBA with straight alpha.
bool decodeVideo(const std::string& path, std::vector<render::RgbaImage>& frames);

}  // namespace tooltest
