#include "tests/tools/ToolRunner.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/render/ChildProcess.h"
#include "tools/render/FfmpegCommands.h"
#include "tools/render/RgbaImage.h"

extern char** environ;

namespace tooltest {

ToolResult runRenderTool(const std::vector<std::string>& args) {
    ToolResult result;
    TempDir dir;
    const std::string errPath = dir.file("stderr.txt");
    std::vector<std::string> argv = {SENTRYLUME_RENDER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(errPath);
    std::stringstream ss;
    ss << f.rdbuf();
    result.errorText = ss.str();
    return result;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sentrylume-tool-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    int status = 0;
    render::captureOutput({"rm", "-rf", "--", path_}, status);
}

bool writeMovingSquareClip(const std::string& path, int width, int height, int frames, int fps) {
    render::ChildProcess encoder;
    render::EncoderChoice h264;
    if (!encoder.start(render::encodeCommand(path, width, height, fps, h264), render::ChildProcess::Pipe::ToStdin))
        return false;
    render::RgbaImage frame;
    frame.resize(width, height);
    const int side = height / 4;
    for (int f = 0; f < frames; ++f) {
        const int sx = (width - side) * f / std::max(1, frames - 1);
        const int sy = height / 3;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = frame.at(x, y);
                const bool inSquare = x >= sx && x < sx + side && y >= sy && y < sy + side;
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

bool probeVideo(const std::string& path, ProbedVideo& out) {
    int status = 0;
    const std::string text = render::captureOutput(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=width,height,nb_read_frames,pix_fmt", "-of", "default=noprint_wrappers=1", "file:" + path},
        status);
    if (status != 0) return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "width") out.width = std::atoi(value.c_str());
        else if (key == "height") out.height = std::atoi(value.c_str());
        else if (key == "nb_read_frames") out.frames = std::atol(value.c_str());
        else if (key == "pix_fmt") out.pixelFormat = value;
    }
    return out.width > 0;
}

}  // namespace tooltest
