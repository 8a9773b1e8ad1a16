/*
 * Turns the command line into StudioOptions in two stages. CLI11 first collects the raw text of
 * the arguments, then parseStudioArguments checks that text and converts it, so errors quote what
 * was typed. The caller's defaults survive because a field is written only when its option was
 * present. An option's value is stored as soon as it passes, so after an Error result the options
 * may already be partly changed and should not be used.
 */
#include "tools/studio/StudioOptions.h"

#include <cmath>

#include <CLI/CLI.hpp>

#include "sentrylume/Version.h"
#include "tools/render/ParamCatalog.h"
#include "tools/render/RenderOptions.h"

namespace studio {

namespace {

// Kept as a string with static lifetime because studioVersion hands out a pointer into it.
const std::string kVersionLine = std::string("sentrylume-studio ") + sentrylume::kVersion;

// Values are taken as text and checked after parsing, so every message names the option.
struct RawArguments {
    std::string source, plugin, preset, renderTo, probe, size, liveSize, window, quitAfter, oscPort, midiIn;
    std::string recordTo, folderFps, projector, effectDelay;
    // Flags need no text check. Help has no field here because CLI11 reports it by throwing.
    bool stats = false, version = false, noOsc = false, noMidi = false;
};

// Shared by the help text and the real parse, so both always list the same options. CLI11 binds
// each option to a field of `a` by reference, so `a` must stay alive until parsing is done.
void declare(CLI::App& app, RawArguments& a) {
    app.description("Plays a video file, an image folder or a live input through an FFGL effect in a window.");
    app.get_formatter()->column_width(24);
    app.set_help_flag("-h,--help", "this text");
    // A repeated option takes its last value instead of failing. CLI11 copies these defaults into
    // options as they are added, so this has to come before the first add_option.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("SOURCE", a.source,
                   "a video file, a folder of images, /dev/videoN (a webcam)\n"
                   "or lavfi:GRAPH (an ffmpeg test picture); none: no input")
        ->type_name("");
    app.add_option("--plugin", a.plugin, "the FFGL effect to load (default: the built ORVEX Sentrylume)")
        ->type_name("PATH");
    app.add_option("--preset", a.preset, "load a preset at the start (JSON or INI, as sentrylume-render)")
        ->type_name("FILE");
    app.add_option("--size", a.size, "the effect's output size (default: the source's)")->type_name("WxH");
    app.add_option("--live-size", a.liveSize, "the size live inputs are scaled to (default 640x480)")->type_name("WxH");
    app.add_option("--window", a.window, "the window size (default 1480x860)")->type_name("WxH");
    app.add_option("--render-to", a.renderTo, "the Render… action's output file (default studio-render.mp4)")
        ->type_name("PATH");
    app.add_option("--osc-port", a.oscPort, "listen for OSC control on this UDP port (default 9000; 0: any free one)")
        ->type_name("N");
    app.add_flag("--no-osc", a.noOsc, "no OSC control");
    app.add_option("--midi-in", a.midiIn, "listen only to the MIDI ports whose name contains TEXT (default: all)")
        ->type_name("TEXT");
    app.add_flag("--no-midi", a.noMidi, "no MIDI control");
    app.add_option("--record-to", a.recordTo, "the record button's output file (default studio-record.mp4)")
        ->type_name("PATH");
    app.add_option("--folder-fps", a.folderFps, "the rate a folder of images plays at (default 30)")->type_name("N");
    app.add_option("--projector", a.projector, "open the projector window on monitor N at the start")->type_name("N");
    app.add_option("--effect-delay", a.effectDelay, "add MS milliseconds to every effect frame (to try a slow effect)")
        ->type_name("MS");
    app.add_flag("--stats", a.stats, "print the window's, the effect's and the source's rates when closing");
    app.add_option("--quit-after", a.quitAfter, "close after S seconds")->type_name("S");
    app.add_option("--probe", a.probe, "write widget positions and state to FILE (for tests)")->type_name("FILE");
    app.add_flag("--version", a.version, "print the version and exit");
}

}  // namespace

const char* studioVersion() { return kVersionLine.c_str(); }

std::string studioUsage() {
    CLI::App app("", "sentrylume-studio");
    // Nothing is parsed here; the arguments exist only because declare needs fields to bind to.
    RawArguments a;
    declare(app, a);
    return app.help();
}

ParseResult parseStudioArguments(int argc, const char* const* argv, StudioOptions& o, std::string& error) {
    CLI::App app("", "sentrylume-studio");
    RawArguments a;
    declare(app, a);
    // Leftover arguments are collected instead of thrown, so the messages for them can be worded
    // below.
    app.allow_extras();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return ParseResult::Help;
    } catch (const CLI::ParseError& e) {
        const std::string what = e.what();
        // The text before the first colon is the option's name, so the example below becomes
        // "--size needs a value". Without a colon, CLI11's own message is used whole.
        const std::size_t colon = what.find(':');
        // CLI11 says "--size: 1 required WxH missing"; say it plainly.
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && colon != std::string::npos)
            error = what.substr(0, colon) + " needs a value";
        else
            error = what;
        return ParseResult::Error;
    }
    // Tested before the leftovers and the values, so --version still answers when another argument
    // is unknown or has a bad value.
    if (a.version) return ParseResult::Version;
    if (!app.remaining().empty()) {
        const std::string extra = app.remaining().front();
        // A leftover with a leading dash, such as "--foo", is an unknown option. A lone "-" or a
        // plain word counts as a second source.
        error = !extra.empty() && extra[0] == '-' && extra != "-" ? "unknown option " + extra
                                                                  : "more than one source given";
        return ParseResult::Error;
    }
    auto given = [&app](const char* name) { return app.count(name) > 0; };
    // Fills both dimensions or sets an error that names the option and quotes the text.
    auto size = [&error](const char* option, const std::string& text, int& w, int& h) {
        if (render::parseSize(text, w, h)) return true;
        error = "bad size \"" + text + "\" for " + option + " (want WxH)";
        return false;
    };
    if (given("SOURCE")) o.source = a.source;
    if (given("--plugin")) o.pluginPath = a.plugin;
    if (given("--preset")) o.presetPath = a.preset;
    if (given("--render-to")) o.renderPath = a.renderTo;
    if (given("--probe")) o.probePath = a.probe;
    if (given("--size") && !size("--size", a.size, o.outputWidth, o.outputHeight)) return ParseResult::Error;
    if (given("--live-size") && !size("--live-size", a.liveSize, o.liveWidth, o.liveHeight)) return ParseResult::Error;
    if (given("--window") && !size("--window", a.window, o.windowWidth, o.windowHeight)) return ParseResult::Error;
    // Can only switch the statistics on; a caller's default of true stays.
    if (a.stats) o.stats = true;
    if (given("--osc-port")) {
        double port = -1;
        // The range is checked before the cast to int, and the floor test turns away fractions:
        // "9000" passes, "9000.5" and "70000" do not.
        if (!render::parseNumber(a.oscPort, port) || port < 0 || port > 65535 || port != std::floor(port)) {
            error = "bad port \"" + a.oscPort + "\" for --osc-port (want 0 to 65535)";
            return ParseResult::Error;
        }
        o.oscPort = static_cast<int>(port);
    }
    // Comes after --osc-port so that --no-osc wins when both are given. A malformed port is still
    // an error then.
    if (a.noOsc) o.oscPort = -1;
    if (given("--midi-in")) o.midiPorts = a.midiIn;
    if (a.noMidi) o.midi = false;
    if (given("--record-to")) o.recordPath = a.recordTo;
    // A number for an option: at least `least`, or above it when `strict`.
    auto number = [&error](const char* option, const std::string& text, double least, bool strict, double& out) {
        // With a least of 0, "0" fails when strict, as for --folder-fps, and passes otherwise, as
        // for --effect-delay. A NaN fails either way because both comparisons are false.
        double v = 0;
        if (render::parseNumber(text, v) && (strict ? v > least : v >= least)) {
            out = v;
            return true;
        }
        error = "bad number \"" + text + "\" for " + option;
        return false;
    };
    double value = 0;
    if (given("--folder-fps")) {
        if (!number("--folder-fps", a.folderFps, 0.0, true, value)) return ParseResult::Error;
        o.folderFps = value;
    }
    if (given("--projector")) {
        // "1.5" gets past the minimum but fails the whole-number test. The message set here
        // replaces the general one from number().
        if (!number("--projector", a.projector, 1.0, false, value) || value != static_cast<int>(value)) {
            error = "bad monitor \"" + a.projector + "\" for --projector (1 is the first)";
            return ParseResult::Error;
        }
        // Stays 1-based, since 0 in the options means no projector.
        o.projectorMonitor = static_cast<int>(value);
    }
    if (given("--effect-delay")) {
        if (!number("--effect-delay", a.effectDelay, 0.0, false, value)) return ParseResult::Error;
        // The option is in milliseconds and the field in seconds: 40 becomes 0.04.
        o.effectDelay = value / 1000.0;
    }
    if (given("--quit-after")) {
        double seconds = 0;
        // Zero is refused because a stored 0 means run until closed.
        if (!render::parseNumber(a.quitAfter, seconds) || seconds <= 0) {
            error = "bad time \"" + a.quitAfter + "\" for --quit-after";
            return ParseResult::Error;
        }
        o.quitAfter = seconds;
    }
    return ParseResult::Run;
}

}  // namespace studio
