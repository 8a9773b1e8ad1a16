/*
 * Turns the command line into a RenderOptions in two stages: CLI11 first collects raw strings and
 * flags, then the code here checks the strings and converts them. Help text and parser are built
 * by the same declare step, so they describe one set of options. Conversion stops at the first bad
 * value and hands its message back in the outcome. Classifying the paths comes last, because it
 * reads paths and flags that the earlier steps fill in; a caller that fills the options itself can
 * run that step alone.
 */
#include "tools/render/RenderOptions.h"

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include "tools/render/FfmpegCommands.h"
#include "tools/render/ParamCatalog.h"

namespace render {

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder. A path that does not
// exist or cannot be examined gives false, the same answer as a plain file.
bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the number as a double and accepts it only when it has no fractional part, so "48.5"
// fails. The range is tested before the cast, which keeps huge or infinite values from reaching a
// conversion that long could not hold. On failure out is untouched, so callers may pass a field
// that already holds its default.
bool parseWhole(const std::string& text, long minValue, long maxValue, long& out) {
    double v;
    if (!parseNumber(text, v) || v != std::floor(v) || v < minValue || v > maxValue) return false;
    out = static_cast<long>(v);
    return true;
}

}  // namespace

// Splits at the first x of either case: "1920x1080" gives "1920" and "1080", each checked for
// 1..16384. Both sides must pass before width or height is written, so a half-valid size changes
// neither.
bool parseSize(const std::string& text, int& width, int& height) {
    std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long w, h;
    if (!parseWhole(text.substr(0, x), 1, 16384, w) || !parseWhole(text.substr(x + 1), 1, 16384, h)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool parseBpm(const std::string& text, double& bpm) {
    double v;
    // The effect takes tempos strictly between 1 and 1000.
    if (!parseNumber(text, v) || v <= 1.0 || v >= 1000.0) return false;
    bpm = v;
    return true;
}

namespace {

// The command line as CLI11 declares it; values are checked after parsing so every message
// names the option and what it takes.
struct RawArguments {
    std::string input, output, preset, size, fit, fps, frames, bpm, sheet, sheetFrame, sheetWidth, plugin;
    std::string start, duration, to;
    std::vector<std::string> sets;
    bool listParams = false, quiet = false, allowShort = false, progressLines = false;
    bool noAudio = false, noDeinterlace = false, noTonemap = false;
};

// CLI11 indents the lines of a description but does not break them.
std::string wrapped(const std::string& text, std::size_t width = 62) {
    std::string out, line, word;
    // The empty-word test is what swallows repeated spaces and makes the final flush harmless when
    // the text ends in a space.
    auto flushWord = [&] {
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        if (c == ' ')
            flushWord();
        else
            word += c;
    }
    // The last word has no space after it to trigger a flush, so it is moved into the line here;
    // without this it would be lost.
    flushWord();
    return out + line;
}

// Binds the options to the members of a, so app must not parse after a is gone. The order matters
// at both ends: defaults are set before the options that inherit them, and descriptions are
// wrapped once all options exist.
void declare(CLI::App& app, RawArguments& a) {
    app.description("Renders video through the ORVEX Sentrylume effect on a headless OpenGL context.");
    app.get_formatter()->column_width(26);
    app.set_help_flag("-h,--help", "this text");
    // As before CLI11: an option given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option(
           "-i,--input", a.input,
           "a video file (anything ffmpeg reads, rotated clips upright), a folder of images "
           "(PNG, JPEG, BMP, TGA; in number order, frame_2 before frame_10; JPEGs turned as their EXIF "
           "orientation says; each fitted to the output size), or a live source (/dev/video0, rtsp://, udp://...; "
           "stop it with --frames or Ctrl-C). Without input the picture is black and Detect "
           "defaults to \"Simulated\".")
        ->type_name("PATH");
    app.add_option("-o,--output", a.output,
                   ".mp4/.mkv: H.264; .mov: ProRes 4444 when the background keeps alpha, else H.264; "
                   ".webm: VP9 (with alpha when kept); a folder, \"dir/\" or \"name.png\": numbered PNG frames "
                   "(frames of the same names left by an earlier, longer render are removed)")
        ->type_name("PATH");
    // Overrides the take-last default, since every --set counts. A vector option would otherwise
    // go on consuming the arguments after it; expected(1) without extra arguments limits each
    // --set to one value.
    app.add_option("--set", a.sets,
                   "set a parameter; options by label, booleans On/Off, colours as one value #RRGGBB or "
                   "r,g,b (repeat for more)")
        ->type_name("NAME=VALUE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--preset", a.preset, "JSON object or INI lines of Name = Value (applied before --set)")
        ->type_name("FILE");
    app.add_option("--size", a.size, "output size (default: the input's as a player shows it; 1280x720 without input)")
        ->type_name("WxH");
    app.add_option("--fit", a.fit,
                   "how an input of another aspect ratio fills --size: letterbox (default: bars, never "
                   "distorted), crop (fills, edges cut) or stretch")
        ->type_name("MODE");
    app.add_option("--fps", a.fps,
                   "frame rate, e.g. 25 or 30000/1001; frame n shows the input at time n / fps, frames "
                   "duplicated or dropped by their timestamps so the duration stays, also for variable "
                   "frame rate clips (default: the input's nominal rate; 30 for images or no input)")
        ->type_name("N");
    app.add_option("--start", a.start, "begin this far into the input: seconds (12.5) or [H:]M:SS(.fff)")
        ->type_name("TIME");
    app.add_option("--duration", a.duration, "render at most this much of the input (same forms as --start)")
        ->type_name("TIME");
    app.add_option("--to", a.to, "end at this time of the input instead of its end (same forms)")->type_name("TIME");
    app.add_option("--frames", a.frames, "render at most N frames (default: all; 150 without input)")->type_name("N");
    app.add_flag("--no-audio", a.noAudio, "leave the input's sound out of a video output (kept by default)");
    app.add_flag("--no-deinterlace", a.noDeinterlace, "keep the fields of interlaced input as they are");
    app.add_flag("--no-tonemap", a.noTonemap, "pass PQ or HLG input through without tone-mapping it to SDR");
    app.add_flag("--allow-short", a.allowShort, "accept an input that ends before its stated length");
    app.add_option("--bpm", a.bpm,
                   "send this tempo with a bar phase taken from the frame time (default: the preset's \"BPM\", if any)")
        ->type_name("N");
    app.add_option("--contact-sheet", a.sheet, "PNG with one frame in each of the seven looks, labelled")
        ->type_name("FILE");
    app.add_option("--sheet-frame", a.sheetFrame, "the frame the sheet shows (default 48)")->type_name("N");
    app.add_option("--sheet-width", a.sheetWidth, "scale the sheet down to at most N pixels wide")->type_name("N");
    app.add_flag("--list-params", a.listParams, "print the effect's parameters and exit");
    app.add_flag("-q,--quiet", a.quiet, "no progress display and no summary");
    app.add_option("--plugin", a.plugin,
                   "render through this FFGL effect module instead of the built-in effect, driven through "
                   "plugMain only: frames are still drawn at n / fps, but only the built-in effect gives the "
                   "same frames bit for bit from run to run")
        ->type_name("PATH");
    app.add_flag("--progress-lines", a.progressLines,
                 "for a program running this one: progress and messages as lines on stdout "
                 "(\"progress DONE TOTAL\", \"message TEXT\")");
    // The help flag is in this list too. The wrap width of 62 beside the 26-column option names
    // makes help lines of about 88 columns.
    for (CLI::Option* option : app.get_options()) option->description(wrapped(option->get_description()));
    app.footer(
        "Exit status: 0 done, 1 rendering failed (nothing left behind) or the input ended early, 2 bad\n"
        "arguments or parameter values, 130 interrupted (a video keeps the frames rendered so far).\n"
        "Examples:\n"
        "  sentrylume-render -i clip.mp4 -o out.mp4 --set \"Look=Cyber HUD\" --set \"Main Color=#33FF88\"\n"
        "  sentrylume-render -i /dev/video0 --frames 300 -o webcam.mp4 --size 1280x720");
}

// CLI11 names the option first ("--size: 1 required WxH missing"); say it plainly.
std::string describeParseError(const CLI::ParseError& e) {
    const std::string what = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && what.find(" missing") != std::string::npos) {
        const std::size_t colon = what.find(':');
        if (colon != std::string::npos) return what.substr(0, colon) + " needs a value";
    }
    return what + " (see --help)";
}

}  // namespace

// Nothing is parsed here; the raw arguments exist only because declare needs something to bind to.
std::string renderUsage() {
    CLI::App app("", "sentrylume-render");
    RawArguments a;
    declare(app, a);
    return app.help();
}

// Does not throw for the CLI11 parse errors caught below; they come back as Action::Error. On an
// error the options may be partly filled, so callers must look at action before using them.
ParseOutcome parseRenderArguments(int argc, const char* const* argv) {
    ParseOutcome out;
    RenderOptions& o = out.options;
    // Fills the shared outcome and returns a copy, so a failing check can be written as a single
    // return statement.
    auto fail = [&out](const std::string& message) {
        out.action = ParseOutcome::Action::Error;
        out.error = message;
        return out;
    };
    CLI::App app("", "sentrylume-render");
    RawArguments a;
    declare(app, a);
    // Lets parsing finish with unknown arguments left over, so they can be reported below in this
    // tool's own wording. Stray positional arguments end up there as well.
    app.allow_extras();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.action = ParseOutcome::Action::Help;
        out.helpText = app.help();
        return out;
    } catch (const CLI::ParseError& e) {
        return fail(describeParseError(e));
    }
    if (!app.remaining().empty()) return fail("unknown argument \"" + app.remaining().front() + "\" (see --help)");
    // Tells an option that was left out from one given with an empty value. Both leave the string
    // empty, but only the second should produce an error.
    auto given = [&app](const char* name) { return app.count(name) > 0; };

    if (given("--input")) {
        if (a.input.empty()) return fail("empty input path");
        o.inputPath = a.input;
    }
    if (given("--output")) {
        if (a.output.empty()) return fail("empty output path");
        o.outputPath = a.output;
    }
    // Repeated names are kept in the order typed; nothing is merged here.
    for (const std::string& value : a.sets) {
        std::string name, v;
        if (!splitAssignment(value, name, v)) return fail("--set needs NAME=VALUE, got \"" + value + "\"");
        o.sets.emplace_back(name, v);
    }
    o.presetPath = a.preset;
    if (given("--size") && !parseSize(a.size, o.width, o.height))
        return fail("bad --size \"" + a.size + "\"; use WIDTHxHEIGHT, e.g. 1920x1080 (1..16384 each)");
    // The limit per side does not bound the area: 16384x16384 passes parseSize yet has about 268
    // million pixels. This check relies on the width and height that the check above has just
    // stored.
    if (given("--size") && !fitsFfmpegPicture(o.width, o.height))
        return fail("bad --size \"" + a.size + "\": larger than ffmpeg can decode or encode (" +
                    std::to_string(kMaxFfmpegPixels / 1000000) + " million pixels at most, e.g. 16000x16000)");
    // The match is exact and case-sensitive, so "Crop" is refused.
    if (given("--fit")) {
        if (a.fit == "letterbox")
            o.fit = Fit::Letterbox;
        else if (a.fit == "crop")
            o.fit = Fit::Crop;
        else if (a.fit == "stretch")
            o.fit = Fit::Stretch;
        else
            return fail("bad --fit \"" + a.fit + "\"; use letterbox, crop or stretch");
    }
    // The rate is stored only after it passes, so without --fps the field keeps its invalid
    // default, which means the input's own rate.
    if (given("--fps")) {
        Rate r;
        if (!parseRate(a.fps, r) || r.value() < 1.0 || r.value() > 1000.0)
            return fail("bad --fps \"" + a.fps + "\"; use a rate from 1 to 1000, e.g. 25, 29.97 or 30000/1001");
        o.fps = r;
    }
    // Entries line up by index with seconds: 0 is --start, 1 is --duration, 2 is --to. An option
    // not given leaves its slot at 0.
    const std::pair<const char*, std::string*> times[] = {
        {"--start", &a.start}, {"--duration", &a.duration}, {"--to", &a.to}};
    double seconds[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (given(times[i].first) && !parseTime(*times[i].second, seconds[i]))
            return fail(std::string("bad ") + times[i].first + " \"" + *times[i].second +
                        "\"; use seconds (12.5) or [H:]M:SS(.fff)");
    if (given("--duration") && given("--to")) return fail("give --duration or --to, not both");
    o.start = seconds[0];
    if (given("--duration")) {
        // Zero has to be refused because a duration of 0 in the options means no limit, not an
        // empty render.
        if (seconds[1] <= 0) return fail("bad --duration \"" + a.duration + "\"; it must be longer than 0");
        o.duration = seconds[1];
    }
    if (given("--to")) {
        // --to is an absolute time in the input, stored as a length: --start 10 --to 12.5 gives a
        // duration of 2.5. o.start must therefore be set before this point; without --start it is
        // 0.
        if (seconds[2] <= o.start) return fail("bad --to \"" + a.to + "\"; it must come after --start");
        o.duration = seconds[2] - o.start;
    }
    o.audio = !a.noAudio;
    o.deinterlace = !a.noDeinterlace;
    o.toneMap = !a.noTonemap;
    // Writes straight into maxFrames, which keeps -1 (no limit) when the option is absent. The
    // upper bound of 100000000 also fits a 32-bit long.
    if (given("--frames") && !parseWhole(a.frames, 1, 100000000, o.maxFrames))
        return fail("bad --frames \"" + a.frames + "\"; use a whole number of at least 1");
    if (given("--bpm") && !parseBpm(a.bpm, o.bpm)) return fail("bad --bpm \"" + a.bpm + "\"; use " + kBpmRangeText);
    if (given("--contact-sheet")) {
        if (a.sheet.empty()) return fail("empty contact sheet path");
        o.contactSheetPath = a.sheet;
    }
    if (given("--sheet-frame") && !parseWhole(a.sheetFrame, 0, 100000000, o.sheetFrame))
        return fail("bad --sheet-frame \"" + a.sheetFrame + "\"; use a whole number of at least 0");
    if (given("--sheet-width")) {
        long w;
        if (!parseWhole(a.sheetWidth, 64, 16384, w))
            return fail("bad --sheet-width \"" + a.sheetWidth + "\"; use 64..16384");
        o.sheetWidth = static_cast<int>(w);
    }
    o.listParams = a.listParams;
    o.quiet = a.quiet;
    o.progressLines = a.progressLines;
    if (given("--plugin")) {
        if (a.plugin.empty()) return fail("empty --plugin path");
        o.pluginPath = a.plugin;
    }
    o.allowShort = a.allowShort;

    std::string error;
    // Must follow all the assignments above: whether there is something to do depends on the
    // output path, the contact sheet path and listParams together.
    if (!classifyPaths(o, error)) return fail(error);
    out.action = ParseOutcome::Action::Run;
    return out;
}

// Both kinds are recomputed from scratch, so calling it again after changing a path is fine. error
// is written only when the result is false.
bool classifyPaths(RenderOptions& o, std::string& error) {
    o.inputKind = InputKind::None;
    o.outputKind = OutputKind::None;
    // The live test comes first, so a stream address is never looked up as a folder. A path that
    // does not exist is classed as Video; no error is raised for it here.
    if (!o.inputPath.empty())
        o.inputKind = !isLiveInput(o.inputPath) && isDirectory(o.inputPath) ? InputKind::ImageFolder : InputKind::Video;
    if (!o.outputPath.empty()) {
        const std::string ext = extensionOf(o.outputPath);
        // The folder test runs before the video extensions, so an existing folder named "take.mp4"
        // receives PNG frames. back() is valid because the path is known not to be empty.
        if (o.outputPath.back() == '/' || ext == ".png" || isDirectory(o.outputPath)) {
            o.outputKind = OutputKind::PngFrames;
        } else if (ext == ".mp4" || ext == ".m4v" || ext == ".mkv" || ext == ".mov" || ext == ".webm") {
            o.outputKind = OutputKind::Video;
        } else {
            error = "cannot tell the output format of \"" + o.outputPath +
                    "\"; use .mp4, .mkv, .mov, .webm, or a folder for PNG frames";
            return false;
        }
    }
    // A contact sheet or a parameter listing is enough work without an output file. An input alone
    // is not.
    if (!o.listParams && o.outputKind == OutputKind::None && o.contactSheetPath.empty()) {
        error = "nothing to do: give -o OUTPUT, --contact-sheet FILE or --list-params (see --help)";
        return false;
    }
    if (!o.contactSheetPath.empty() && extensionOf(o.contactSheetPath) != ".png") {
        error = "the contact sheet is a PNG file; name it *.png";
        return false;
    }
    return true;
}

}  // namespace render
