// The command line of sentrylume-render, parsed into plain options. Parsing checks the shape of
// every argument (numbers, sizes, Name=Value); parameter names and labels are checked later
// against the effect's own parameter list.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tools/render/FfmpegCommands.h"

namespace render {

enum class InputKind { None, Video, ImageFolder };
enum class OutputKind { None, Video, PngFrames };

struct RenderOptions {
    std::string inputPath;
    InputKind inputKind = InputKind::None;
    std::string outputPath;
    OutputKind outputKind = OutputKind::None;
    std::vector<std::pair<std::string, std::string>> sets;  // --set, in command-line order
    std::string presetPath;
    int width = 0;  // 0: the input's size
    int height = 0;
    Fit fit = Fit::Letterbox;  // how an input of another aspect ratio fills --size
    Rate fps;                  // invalid: the input's rate; else the input is resampled to it
    double start = 0.0;        // seconds into the input where the render begins
    double duration = 0.0;     // > 0: render at most this much of the input (--duration, --to)
    long maxFrames = -1;       // -1: every frame of the input
    bool audio = true;         // the input's sound goes into a video output
    bool deinterlace = true;   // interlaced input is deinterlaced
    bool toneMap = true;       // PQ and HLG input is tone-mapped to SDR
    double bpm = 0.0;          // 0: no beat info
    std::string contactSheetPath;
    long sheetFrame = 48;
    int sheetWidth = 0;  // 0: full size
    bool listParams = false;
    bool quiet = false;
    bool progressLines = false;  // progress and messages as lines on stdout, for a calling program
    std::string pluginPath;      // an FFGL effect module; empty: the effect linked into the tool
    bool allowShort = false;     // an input that ends before its stated length is not an error
};

struct ParseOutcome {
    enum class Action { Run, Help, Error };
    Action action = Action::Error;
    RenderOptions options;
    std::string error;
    std::string helpText;  // for Action::Help
};

// argv[0] is the program name. Input and output kinds come from the paths: an existing folder as
// input is an image sequence; an output that ends in '/' or ".png", or is an existing folder,
// becomes PNG frames.
ParseOutcome parseRenderArguments(int argc, const char* const* argv);

// Sets inputKind and outputKind from the paths, as the command line does, and checks that there
// is something to do. For callers that fill RenderOptions themselves (a studio) before runRender.
bool classifyPaths(RenderOptions& options, std::string& error);

// A tempo the effect takes: strictly between 1 and 1000 beats a minute (--bpm, a preset's tempo).
bool parseBpm(const std::string& text, double& bpm);
inline constexpr const char* kBpmRangeText = "a tempo above 1 and below 1000";

// "1920x1080" -> 1920, 1080; each side 1..16384.
bool parseSize(const std::string& text, int& width, int& height);

// The --help text.
std::string renderUsage();

}  // namespace render
