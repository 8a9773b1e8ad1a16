#include "tools/render/RenderOptions.h"

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

#include "tools/render/FfmpegCommands.h"
#include "tools/render/ParamCatalog.h"

namespace render {

namespace {

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool parseWhole(const std::string& text, long minValue, long maxValue, long& out) {
    double v;
    if (!parseNumber(text, v) || v != std::floor(v) || v < minValue || v > maxValue) return false;
    out = static_cast<long>(v);
    return true;
}

}  // namespace

const char* renderUsage() {
    return "Usage: sentrylume-render [options]\n"
           "Renders video through the ORVEX Sentrylume effect on a headless OpenGL context.\n"
           "\n"
           "  -i, --input PATH       a video file (anything ffmpeg reads) or a folder of images\n"
           "                         (PNG, JPEG, BMP, TGA; name order). Without input the picture\n"
           "                         is black and Detect defaults to \"Simulated\".\n"
           "  -o, --output PATH      .mp4/.mkv: H.264; .mov: ProRes 4444 when the background keeps\n"
           "                         alpha, else H.264; .webm: VP9 (with alpha when kept);\n"
           "                         a folder, \"dir/\" or \"name.png\": numbered PNG frames\n"
           "      --set NAME=VALUE   set a parameter; options by label, booleans On/Off,\n"
           "                         colours #RRGGBB or r,g,b (repeat for more)\n"
           "      --preset FILE      JSON object or INI lines of Name = Value (before --set)\n"
           "      --size WxH         output size (default: the input's; 1280x720 without input)\n"
           "      --fps N            frame rate (default: the input's; 30 for images or no input)\n"
           "      --frames N         render at most N frames (default: all; 150 without input)\n"
           "      --bpm N            send this tempo with a bar phase taken from the frame time\n"
           "      --contact-sheet F  PNG with one frame in each of the seven looks, labelled\n"
           "      --sheet-frame N    the frame the sheet shows (default 48)\n"
           "      --sheet-width N    scale the sheet down to at most N pixels wide\n"
           "      --list-params      print the effect's parameters and exit\n"
           "  -q, --quiet            no progress bar and no summary\n"
           "  -h, --help             this text\n"
           "\n"
           "Exit status: 0 done, 1 rendering failed, 2 bad arguments or parameter values.\n"
           "Example:\n"
           "  sentrylume-render -i clip.mp4 -o out.mp4 --set \"Look=Cyber HUD\" --set \"Line Width=2.5\"\n";
}

bool parseSize(const std::string& text, int& width, int& height) {
    std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long w, h;
    if (!parseWhole(text.substr(0, x), 1, 16384, w) || !parseWhole(text.substr(x + 1), 1, 16384, h)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

ParseOutcome parseRenderArguments(int argc, const char* const* argv) {
    ParseOutcome out;
    RenderOptions& o = out.options;
    auto fail = [&out](const std::string& message) {
        out.action = ParseOutcome::Action::Error;
        out.error = message;
        return out;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        auto needValue = [&](std::string& value) {
            if (i + 1 >= argc || !argv[i + 1]) return false;
            value = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "-h" || arg == "--help") {
            out.action = ParseOutcome::Action::Help;
            return out;
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--list-params") {
            o.listParams = true;
        } else if (arg == "-i" || arg == "--input" || arg == "-o" || arg == "--output" || arg == "--set" ||
                   arg == "--preset" || arg == "--size" || arg == "--fps" || arg == "--frames" || arg == "--bpm" ||
                   arg == "--contact-sheet" || arg == "--sheet-frame" || arg == "--sheet-width") {
            if (!needValue(value)) return fail(arg + " needs a value");
            if (arg == "-i" || arg == "--input") {
                if (value.empty()) return fail("empty input path");
                o.inputPath = value;
            } else if (arg == "-o" || arg == "--output") {
                if (value.empty()) return fail("empty output path");
                o.outputPath = value;
            } else if (arg == "--set") {
                std::string name, v;
                if (!splitAssignment(value, name, v)) return fail("--set needs NAME=VALUE, got \"" + value + "\"");
                o.sets.emplace_back(name, v);
            } else if (arg == "--preset") {
                o.presetPath = value;
            } else if (arg == "--size") {
                if (!parseSize(value, o.width, o.height))
                    return fail("bad --size \"" + value + "\"; use WIDTHxHEIGHT, e.g. 1920x1080 (1..16384 each)");
            } else if (arg == "--fps") {
                double v;
                if (!parseNumber(value, v) || v < 1.0 || v > 1000.0)
                    return fail("bad --fps \"" + value + "\"; use a number from 1 to 1000");
                o.fps = v;
            } else if (arg == "--frames") {
                if (!parseWhole(value, 1, 100000000, o.maxFrames))
                    return fail("bad --frames \"" + value + "\"; use a whole number of at least 1");
            } else if (arg == "--bpm") {
                double v;
                // The effect takes tempos strictly between 1 and 1000.
                if (!parseNumber(value, v) || v <= 1.0 || v >= 1000.0)
                    return fail("bad --bpm \"" + value + "\"; use a tempo above 1 and below 1000");
                o.bpm = v;
            } else if (arg == "--contact-sheet") {
                if (value.empty()) return fail("empty contact sheet path");
                o.contactSheetPath = value;
            } else if (arg == "--sheet-frame") {
                if (!parseWhole(value, 0, 100000000, o.sheetFrame))
                    return fail("bad --sheet-frame \"" + value + "\"; use a whole number of at least 0");
            } else if (arg == "--sheet-width") {
                long w;
                if (!parseWhole(value, 64, 16384, w)) return fail("bad --sheet-width \"" + value + "\"; use 64..16384");
                o.sheetWidth = static_cast<int>(w);
            }
        } else {
            return fail("unknown argument \"" + arg + "\" (see --help)");
        }
    }

    if (!o.inputPath.empty()) o.inputKind = isDirectory(o.inputPath) ? InputKind::ImageFolder : InputKind::Video;
    if (!o.outputPath.empty()) {
        const std::string ext = extensionOf(o.outputPath);
        if (o.outputPath.back() == '/' || ext == ".png" || isDirectory(o.outputPath)) {
            o.outputKind = OutputKind::PngFrames;
        } else if (ext == ".mp4" || ext == ".m4v" || ext == ".mkv" || ext == ".mov" || ext == ".webm") {
            o.outputKind = OutputKind::Video;
        } else {
            return fail("cannot tell the output format of \"" + o.outputPath +
                        "\"; use .mp4, .mkv, .mov, .webm, or a folder for PNG frames");
        }
    }
    if (!o.listParams && o.outputKind == OutputKind::None && o.contactSheetPath.empty())
        return fail("nothing to do: give -o OUTPUT, --contact-sheet FILE or --list-params (see --help)");
    if (!o.contactSheetPath.empty() && extensionOf(o.contactSheetPath) != ".png")
        return fail("the contact sheet is a PNG file; name it *.png");
    out.action = ParseOutcome::Action::Run;
    return out;
}

}  // namespace render
