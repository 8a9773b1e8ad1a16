// Runs the built sentrylume-render as a child process and collects its exit status and stderr,
// plus small helpers for making clips and probing the results with ffmpeg's own tools.
#pragma once
#include <string>
#include <vector>

namespace tooltest {

struct ToolResult {
    int exitCode = -1;
    std::string errorText;  // everything the tool wrote to stderr
};

ToolResult runRenderTool(const std::vector<std::string>& args);

// A fresh empty folder under the system temp folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A clip of a bright square moving over a dark, slightly textured floor: enough motion and
// contrast for the tracker to find a target within a few frames.
bool writeMovingSquareClip(const std::string& path, int width, int height, int frames, int fps);

struct ProbedVideo {
    int width = 0, height = 0;
    long frames = 0;
    std::string pixelFormat;
};
// Decodes the whole file (exact frame count).
bool probeVideo(const std::string& path, ProbedVideo& out);

}  // namespace tooltest
