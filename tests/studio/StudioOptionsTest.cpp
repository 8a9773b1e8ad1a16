// The studio's command line: every option keeps its meaning, and bad arguments say what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/studio/StudioOptions.h"

namespace {

using studio::ParseResult;
using studio::StudioOptions;

// Feeds argument lists to the studio's command line parser and checks the fields, the result and
// the error text. The helper puts the program name in front, as a real command line has it, and
// only then collects the pointers, because inserting into the vector would invalidate pointers
// taken earlier. They point into args, which lives until the parser returns.
ParseResult parse(std::vector<std::string> args, StudioOptions& o, std::string& error) {
    args.insert(args.begin(), "sentrylume-studio");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return studio::parseStudioArguments(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(StudioOptions, EveryOptionLandsInItsField) {
    StudioOptions o;
    o.pluginPath = "default.so";
    std::string error;
    ASSERT_EQ(parse({"clip.mp4", "--preset",  "p.json",      "--size",  "640x360",   "--live-size",  "320x240",
                     "--window", "900x600",   "--render-to", "out.mov", "--stats",   "--quit-after", "2.5",
                     "--probe",  "probe.txt", "--osc-port",  "9100",    "--midi-in", "nano"},
                    o, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(o.source, "clip.mp4");
    EXPECT_EQ(o.pluginPath, "default.so");  // not given: the caller's default stays
    EXPECT_EQ(o.presetPath, "p.json");
    EXPECT_EQ(o.outputWidth, 640);
    EXPECT_EQ(o.outputHeight, 360);
    EXPECT_EQ(o.liveWidth, 320);
    EXPECT_EQ(o.liveHeight, 240);
    EXPECT_EQ(o.windowWidth, 900);
    EXPECT_EQ(o.windowHeight, 600);
    EXPECT_EQ(o.renderPath, "out.mov");
    EXPECT_TRUE(o.stats);
    EXPECT_DOUBLE_EQ(o.quitAfter, 2.5);
    EXPECT_EQ(o.probePath, "probe.txt");
    EXPECT_EQ(o.oscPort, 9100);
    EXPECT_EQ(o.midiPorts, "nano");
    EXPECT_TRUE(o.midi);
    // Parses into the same options again, so the port and MIDI settings made above must be
    // overridden. A port of -1 stands for OSC being off.
    ASSERT_EQ(parse({"--no-osc", "--no-midi"}, o, error), ParseResult::Run) << error;
    EXPECT_EQ(o.oscPort, -1);
    EXPECT_FALSE(o.midi);

    // A fresh object shows the built-in defaults for whatever the command line leaves out.
    StudioOptions bare;
    ASSERT_EQ(parse({"--plugin", "other.so"}, bare, error), ParseResult::Run);
    EXPECT_EQ(bare.pluginPath, "other.so");
    EXPECT_EQ(bare.source, "");
    EXPECT_EQ(bare.renderPath, "studio-render.mp4");
    EXPECT_EQ(bare.oscPort, 9000);
}

TEST(StudioOptions, HelpVersionAndMistakes) {
    struct Case {
        std::vector<std::string> args;
        ParseResult result;
        std::string errorPart;
    };
    // Only part of each message is compared, so the wording around it may change, but the option
    // and usually the rejected text must be named. The size 0x10 fails for its zero width, and
    // 70000 lies above 65535, the highest port number.
    const Case cases[] = {
        {{"--help"}, ParseResult::Help, ""},
        {{"-h"}, ParseResult::Help, ""},
        {{"--version"}, ParseResult::Version, ""},
        {{"a.mp4", "b.mp4"}, ParseResult::Error, "more than one source"},
        {{"--bogus"}, ParseResult::Error, "unknown option --bogus"},
        {{"--size", "big"}, ParseResult::Error, "bad size \"big\" for --size"},
        {{"--window", "0x10"}, ParseResult::Error, "for --window"},
        {{"--quit-after", "-1"}, ParseResult::Error, "bad time \"-1\" for --quit-after"},
        {{"--preset"}, ParseResult::Error, "--preset needs a value"},
        {{"--osc-port", "70000"}, ParseResult::Error, "bad port \"70000\" for --osc-port"},
        {{"--osc-port", "1.5"}, ParseResult::Error, "bad port \"1.5\" for --osc-port"},
    };
    for (const Case& c : cases) {
        // New options and a new error string for each case, so that no message from an earlier
        // case can satisfy a later one.
        StudioOptions o;
        std::string error;
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(parse(c.args, o, error), c.result);
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    EXPECT_NE(studio::studioUsage().find("--render-to"), std::string::npos);
    EXPECT_NE(std::string(studio::studioVersion()).find("sentrylume-studio"), std::string::npos);
}

}  // namespace
