// Arguments, presets and parameter values: every mistake is reported clearly before any frame
// is rendered, with exit status 2 from the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/tools/ToolRunner.h"
#include "tools/render/FfmpegCommands.h"
#include "tools/render/FrameSource.h"
#include "tools/render/ParamCatalog.h"
#include "tools/render/PresetFile.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderMessages.h"
#include "tools/render/RenderOptions.h"

using namespace render;

namespace {

// Puts a program name in front, as parsing expects in argv[0]. The insertion must come before the
// pointers are taken, since it moves the strings and would leave them dangling.
ParseOutcome parse(std::vector<std::string> args) {
    args.insert(args.begin(), "sentrylume-render");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseRenderArguments(static_cast<int>(argv.size()), argv.data());
}

// One parameter of each kind but colour, with a second option for Detect. The first field equals
// the position in the vector, and tests below refer to parameters by it: 0 is Look and 5 is
// Detect. The order also matters to the test that expects the names listed in it.
std::vector<ParamDesc> smallCatalog() {
    std::vector<ParamDesc> c(6);
    c[0] = {0, "Look", 11, ParamKind::Option, 0, 1, 0, "", {"Thermal", "Cyber HUD"}, {0, 1}, "Look"};
    c[1] = {1, "Line Width", 10, ParamKind::Float, 0.5f, 8, 1.5f, "", {}, {}, "Boxes"};
    c[2] = {2, "Max Targets", 13, ParamKind::Integer, 1, 48, 16, "", {}, {}, "Detect"};
    c[3] = {3, "Data Pulses", 0, ParamKind::Boolean, 0, 1, 1, "", {}, {}, "Links"};
    c[4] = {4, "Label Text", 100, ParamKind::Text, 0, 1, 0, "A, B", {}, {}, "Boxes"};
    c[5] = {5, "Detect", 11, ParamKind::Option, 0, 1, 0, "", {"Auto", "Simulated"}, {0, 1}, "Detect"};
    return c;
}

}  // namespace

TEST(RenderArguments, ShapeErrorsAreRejectedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Each row holds one mistake and a piece of text the message must contain, so an error raised
    // for some other reason does not pass. Some values are well formed but impossible: 1:75 has
    // too many seconds, 30000/0 divides by zero, and a start of 10 lies after an end of 0:09.
    const Case cases[] = {
        {{"-o", "a.mp4", "--size", "1920"}, "--size"},
        {{"-o", "a.mp4", "--size", "0x100"}, "--size"},
        {{"-o", "a.mp4", "--size", "12.5x10"}, "--size"},
        {{"-o", "a.mp4", "--size", "20000x10"}, "--size"},
        {{"-o", "a.mp4", "--size", "x"}, "--size"},
        {{"-o", "a.mp4", "--size", "16384x16384"}, "larger than ffmpeg"},
        {{"-o", "a.mp4", "--fps", "fast"}, "--fps"},
        {{"-o", "a.mp4", "--fps", "nan"}, "--fps"},
        {{"-o", "a.mp4", "--fps", "30000/0"}, "--fps"},
        {{"-o", "a.mp4", "--fps", "1/2"}, "--fps"},
        {{"-o", "a.mp4", "--start", "-1"}, "--start"},
        {{"-o", "a.mp4", "--start", "1:75"}, "--start"},
        {{"-o", "a.mp4", "--duration", "0"}, "--duration"},
        {{"-o", "a.mp4", "--start", "10", "--to", "0:09"}, "--to"},
        {{"-o", "a.mp4", "--duration", "2", "--to", "5"}, "not both"},
        {{"-o", "a.mp4", "--frames", "-3"}, "--frames"},
        {{"-o", "a.mp4", "--bpm", "1000"}, "--bpm"},
        {{"-o", "a.mp4", "--set", "Look"}, "NAME=VALUE"},
        {{"-o", "a.mp4", "--set", "=Thermal"}, "NAME=VALUE"},
        {{"-o", "a.mp4", "--size"}, "needs a value"},
        {{"-o", "a.avi"}, "output format"},
        {{"--contact-sheet", "sheet.jpg"}, "PNG"},
        {{"--wobble"}, "unknown argument"},
        {{}, "nothing to do"},
    };
    for (const Case& c : cases) {
        ParseOutcome r = parse(c.args);
        EXPECT_EQ(r.action, ParseOutcome::Action::Error) << c.mentions;
        // The error is printed on failure because the searched piece alone does not show what was
        // reported instead.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}

TEST(RenderArguments, GoodArgumentsFillTheOptions) {
    ParseOutcome r = parse({"-i", "clip.mp4", "-o", "frames/", "--size", "1920X1080", "--fps", "29.97", "--bpm", "128",
                            "--set", "Label Text=ALPHA, BRAVO", "--set", "Look = Thermal", "--frames", "10", "-q"});
    ASSERT_EQ(r.action, ParseOutcome::Action::Run) << r.error;
    const RenderOptions& o = r.options;
    EXPECT_EQ(o.inputKind, InputKind::Video);
    // The trailing slash in "frames/" is what selects single pictures over a video file.
    EXPECT_EQ(o.outputKind, OutputKind::PngFrames);
    EXPECT_EQ(o.width, 1920);
    EXPECT_EQ(o.height, 1080);
    // The decimal is taken exactly as typed, 29.97 = 2997/100, and is not turned into the nearby
    // 30000/1001.
    EXPECT_EQ(o.fps.text(), "2997/100");
    EXPECT_DOUBLE_EQ(o.bpm, 128);
    EXPECT_EQ(o.maxFrames, 10);
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[0].first, "Label Text");
    // The comma belongs to the value; an assignment is split at its equals sign only.
    EXPECT_EQ(o.sets[0].second, "ALPHA, BRAVO");
    // The spaces around the equals sign in "Look = Thermal" are not part of the name.
    EXPECT_EQ(o.sets[1].first, "Look");
    EXPECT_TRUE(o.audio);
    // An NTSC rate stays the exact fraction; times take seconds or clock forms.
    const RenderOptions part =
        parse({"-i", "a.mp4", "-o", "b.mp4", "--fps", "30000/1001", "--start", "1:02.5", "--to", "1:10", "--no-audio"})
            .options;
    EXPECT_EQ(part.fps.text(), "30000/1001");
    // 1:02.5 is 62.5 seconds and 1:10 is 70, so the end is stored as a duration of 70 - 62.5 =
    // 7.5.
    EXPECT_DOUBLE_EQ(part.start, 62.5);
    EXPECT_DOUBLE_EQ(part.duration, 7.5);
    EXPECT_FALSE(part.audio);
    // One hour, no minutes and one second: 3600 + 1.
    EXPECT_DOUBLE_EQ(parse({"-o", "b.mp4", "--duration", "1:00:01"}).options.duration, 3601);
    EXPECT_EQ(parse({"--help"}).action, ParseOutcome::Action::Help);
    // Listing the parameters is a run of its own and needs neither input nor output, unlike the
    // empty command line above.
    EXPECT_EQ(parse({"--list-params"}).action, ParseOutcome::Action::Run);
}

TEST(ParamValues, UnknownNameListsTheValidNames) {
    ResolveResult r = resolveAssignment(smallCatalog(), "Line Widht", "2");
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("unknown parameter \"Line Widht\""), std::string::npos) << r.error;
    // The names are quoted and stand in catalog order.
    EXPECT_NE(r.error.find("\"Line Width\", \"Max Targets\""), std::string::npos) << r.error;
}

// The nearest name is suggested first when the slip is small; a different word gets the list only.
TEST(ParamValues, UnknownNameSuggestsTheClosestOne) {
    struct Case {
        const char* typed;
        const char* suggested;  // "" for none
    };
    // Case is ignored and a slip of a letter or two is forgiven. "Detecting" contains Detect but
    // is three letters longer, which is already too far for a suggestion.
    const Case cases[] = {
        {"Line Widht", "Line Width"},     // swapped letters
        {"line with", "Line Width"},      // case and a dropped letter
        {"Max Target", "Max Targets"},    // a dropped letter at the end
        {"Data  Pulses", "Data Pulses"},  // an added one
        {"Lok", "Look"},
        {"Detecting", ""},
        {"Colour", ""},
        {"Speed", ""},
    };
    for (const Case& c : cases) {
        ResolveResult r = resolveAssignment(smallCatalog(), c.typed, "1");
        ASSERT_FALSE(r.ok);
        std::vector<std::string> names;
        for (const ParamDesc& d : smallCatalog()) names.push_back(d.name);
        EXPECT_EQ(closestName(names, c.typed), c.suggested) << c.typed;
        std::string list;
        // Rebuilds the quoted list just as the message should show it, so the whole text can be
        // compared below and not only a part.
        for (const std::string& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
        EXPECT_EQ(r.error, messages::unknownParameter(c.typed, c.suggested, list));
        const std::size_t suggestion = r.error.find("did you mean");
        // *c.suggested is the first character, which is zero for the empty string: a suggestion
        // must appear exactly when the row names one.
        EXPECT_EQ(suggestion != std::string::npos, *c.suggested != 0) << r.error;
        if (suggestion != std::string::npos) {
            EXPECT_LT(suggestion, r.error.find("valid names")) << "the suggestion comes first: " << r.error;
        }
    }
}

TEST(ParamValues, UnknownLabelListsTheValidLabels) {
    ResolveResult r = resolveAssignment(smallCatalog(), "Look", "Infrared");
    ASSERT_FALSE(r.ok);
    // Labels are listed for the one parameter that was named, so Detect's labels do not appear.
    EXPECT_NE(r.error.find("valid options: \"Thermal\", \"Cyber HUD\""), std::string::npos) << r.error;
}

TEST(ParamValues, ValuesResolveOrExplainWhyNot) {
    struct Case {
        const char* name;
        const char* value;
        bool ok;
        float expected;        // when ok
        const char* mentions;  // when not
    };
    // Names and labels match without regard to case, and numbers may have spaces around them. The
    // upper bound is included: 8 passes for Line Width and 9 does not. "2,5" is refused outright,
    // because reading it as 2 would silently change the value.
    const Case cases[] = {
        {"Look", "Cyber HUD", true, 1, ""},
        {"look", "cyber hud", true, 1, ""},
        {"Line Width", "2.5", true, 2.5f, ""},
        {"Line Width", " 8 ", true, 8, ""},
        {"Line Width", "2,5", false, 0, "bad number"},
        {"Line Width", "wide", false, 0, "bad number"},
        {"Line Width", "inf", false, 0, "bad number"},
        {"Line Width", "", false, 0, "bad number"},
        {"Line Width", "9", false, 0, "outside its range 0.5..8"},
        {"Max Targets", "12", true, 12, ""},
        {"Max Targets", "12.5", false, 0, "whole numbers"},
        {"Data Pulses", "Off", true, 0, ""},
        {"Data Pulses", "true", true, 1, ""},
        {"Data Pulses", "maybe", false, 0, "On or Off"},
    };
    for (const Case& c : cases) {
        ResolveResult r = resolveAssignment(smallCatalog(), c.name, c.value);
        // Fatal, since the values are indexed next and an unexpected failure would leave none to
        // read.
        ASSERT_EQ(r.ok, c.ok) << c.name << "=" << c.value << ": " << r.error;
        if (c.ok) {
            ASSERT_EQ(r.values.size(), 1u);
            EXPECT_FLOAT_EQ(r.values[0].value, c.expected) << c.name << "=" << c.value;
        } else {
            EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
        }
    }
    ResolveResult text = resolveAssignment(smallCatalog(), "Label Text", "ALPHA, BRAVO ");
    ASSERT_TRUE(text.ok);
    EXPECT_TRUE(text.values[0].isText);
    // Text is kept to the letter, with its comma and trailing space, whereas numbers are trimmed.
    EXPECT_EQ(text.values[0].text, "ALPHA, BRAVO ");
}

TEST(ParamValues, ColourNameTakesHexOrComponents) {
    // A colour is three neighbouring parameters. The first carries the plain name and stands for
    // all of them when an assignment gives a full colour.
    std::vector<ParamDesc> c;
    c.push_back({0, "Main Color", 2, ParamKind::Color, 0, 1, 0.2f, "", {}, {}, ""});
    c.push_back({1, "Main Color_green", 3, ParamKind::Color, 0, 1, 0.95f, "", {}, {}, ""});
    c.push_back({2, "Main Color_blue", 4, ParamKind::Color, 0, 1, 1, "", {}, {}, ""});
    ResolveResult hex = resolveAssignment(c, "Main Color", "#FF8000");
    ASSERT_TRUE(hex.ok) << hex.error;
    ASSERT_EQ(hex.values.size(), 3u);
    EXPECT_FLOAT_EQ(hex.values[0].value, 1.0f);
    // 80 in hex is 128, so #FF8000 becomes 1, 128/255 (about 0.502) and 0.
    EXPECT_NEAR(hex.values[1].value, 128 / 255.0f, 1e-6);
    // Each value carries the index of its own component, so the third goes to the blue parameter.
    EXPECT_EQ(hex.values[2].index, 2);
    ResolveResult triple = resolveAssignment(c, "Main Color", "0.1, 0.2, 0.3");
    ASSERT_TRUE(triple.ok) << triple.error;
    EXPECT_FLOAT_EQ(triple.values[2].value, 0.3f);
    ResolveResult single = resolveAssignment(c, "Main Color", "0.5");  // the red component alone
    ASSERT_TRUE(single.ok);
    EXPECT_EQ(single.values.size(), 1u);
    // The three-digit short form is not accepted.
    EXPECT_FALSE(resolveAssignment(c, "Main Color", "#F80").ok);
    // One component outside 0..1 rejects the whole colour, so no part of it is applied.
    EXPECT_FALSE(resolveAssignment(c, "Main Color", "0.1,2,0.3").ok);
}

TEST(Presets, JsonAndIniGiveTheSameAssignments) {
    PresetResult json = parsePreset(
        "{\"Look\": \"Thermal\", \"Line Width\": 2.5, \"Data Pulses\": false,\n"
        " \"Label Text\": \"A, \\\"B\\\" \\u00e9\"}");
    ASSERT_TRUE(json.ok) << json.error;
    // Comment lines with # or ; and the section header give no assignments. Only the outer quotes
    // of a value are removed; the ones around B are part of the text and need no escape here.
    PresetResult ini = parsePreset(
        "# a preset\n[Sentrylume]\nLook = Thermal\nLine Width=2.5\n; off\n"
        "Data Pulses = Off\nLabel Text = \"A, \"B\" \xc3\xa9\"\n");
    ASSERT_TRUE(ini.ok) << ini.error;
    EXPECT_EQ(json.assignments, ini.assignments);
    ASSERT_EQ(json.assignments.size(), 4u);
    EXPECT_EQ(json.assignments[1].second, "2.5");
}

TEST(Presets, MalformedFilesNameTheLine) {
    // Every text is broken on its second line: a missing colon, a null value, something after the
    // closing brace, and a line without an equals sign.
    const char* bad[] = {"{\"Look\": \"Thermal\",\n \"Line Width\" 2}", "{\n\"Look\": null}",
                         "{\"Look\": \"x\"}\nextra", "Look = Thermal\nno equals sign here\n"};
    for (const char* text : bad) {
        PresetResult r = parsePreset(text);
        EXPECT_FALSE(r.ok) << text;
        // rfind with position 0 matches only at the start, so the message has to open with the
        // line number.
        EXPECT_EQ(r.error.rfind("line 2", 0), 0u) << text << " -> " << r.error;
    }
    EXPECT_FALSE(readPreset("/nonexistent/preset.ini").ok);
}

TEST(ParamValues, PresetThenSetsAndSimulatedWithoutInput) {
    tooltest::TempDir dir;
    const std::string preset = dir.file("p.ini");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(preset) << "Look = Thermal\nLine Width = 3\n";
    // The input kind keeps its default here, meaning no input. That is what brings in the extra
    // Detect value.
    RenderOptions o;
    o.presetPath = preset;
    o.sets = {{"Look", "Cyber HUD"}};
    std::vector<ParamValue> values;
    std::string error;
    ASSERT_TRUE(collectParamValues(o, smallCatalog(), values, error)) << error;
    // Detect=Simulated first (no input), then the preset, then --set, which wins by coming last.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].index, 5);
    EXPECT_FLOAT_EQ(values[0].value, 1.0f);
    EXPECT_EQ(values[3].index, 0);
    EXPECT_FLOAT_EQ(values[3].value, 1.0f);
    // With a video there is something to detect in, so the Simulated value is gone and three
    // remain. Getting 3 and not 7 also shows that the call replaces what values held before.
    o.inputKind = InputKind::Video;
    ASSERT_TRUE(collectParamValues(o, smallCatalog(), values, error));
    EXPECT_EQ(values.size(), 3u);
}

// A preset may carry the tempo; it is no parameter, and --bpm wins over it.
TEST(ParamValues, ThePresetsTempoIsTakenOutOfTheParameters) {
    tooltest::TempDir dir;
    const std::string preset = dir.file("p.ini");
    struct Case {
        const char* text;
        bool ok;
        double bpm;
    };
    const Case cases[] = {
        {"Look = Thermal\nBPM = 123.456789\n", true, 123.456789},
        {"Look = Thermal\n", true, 0.0},
        {"BPM = 1000\n", false, 0.0},
        {"BPM = fast\n", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Opening the file anew empties it, so nothing of the previous case is left over.
        std::ofstream(preset) << c.text;
        RenderOptions o;
        o.presetPath = preset;
        o.inputKind = InputKind::Video;
        std::vector<ParamValue> values;
        std::string error;
        // The start value is neither a tempo nor the 0 that means none, so the call must write it
        // even when the preset has no BPM line.
        double bpm = -1.0;
        // A bad tempo fails the whole preset, even though BPM is not in the catalog.
        ASSERT_EQ(collectParamValues(o, smallCatalog(), values, error, &bpm), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(kPresetTempoKey), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(bpm, c.bpm);
        // Only the Look line counts: a preset with both Look and BPM still gives one value.
        EXPECT_EQ(values.size(), std::string(c.text).find("Look") == std::string::npos ? 0u : 1u);
    }
}

TEST(Encoders, AlphaPicksAFormatThatKeepsIt) {
    EXPECT_EQ(chooseEncoder("a.mp4", false).codec, VideoCodec::H264);
    // The extension is matched without regard to case.
    EXPECT_EQ(chooseEncoder("a.MOV", false).codec, VideoCodec::H264);
    // The same container gets a different codec once alpha is wanted, as H.264 would drop it.
    EXPECT_EQ(chooseEncoder("a.mov", true).codec, VideoCodec::ProRes4444);
    EXPECT_EQ(chooseEncoder("a.webm", true).codec, VideoCodec::Vp9Alpha);
    // An mp4 is still encoded when alpha is asked for. The choice says that alpha is lost and
    // carries a note for the user, and is not an error.
    EncoderChoice lost = chooseEncoder("a.mp4", true);
    EXPECT_FALSE(lost.keepsAlpha);
    EXPECT_FALSE(lost.note.empty());
}

TEST(Encoders, ProbeOutputGivesSizeRateAndLength) {
    VideoInfo info;
    ASSERT_TRUE(
        parseProbeOutput("width=768\nheight=576\nr_frame_rate=10/1\navg_frame_rate=10/1\n"
                         "duration=79.5\nnb_frames=N/A\n",
                         info));
    EXPECT_EQ(info.width, 768);
    EXPECT_DOUBLE_EQ(info.fps, 10.0);
    // The frame count is not available in this output, so it is worked out from the length: 79.5
    // seconds at 10 per second make 795.
    EXPECT_EQ(info.frameCount, 795);
    VideoInfo none;
    EXPECT_FALSE(parseProbeOutput("", none));
}

TEST(Progress, LineShowsCountRateAndTimeLeft) {
    // 50 of 200 fills 2.5 of the 10 cells, and only whole ones are drawn. 50 frames in 2 seconds
    // is 25 per second, so the other 150 need 6 seconds.
    EXPECT_EQ(formatProgress(50, 200, 2.0, 10), "[##........]  50/200  25.0 fps  ETA 0:06");
    // A total of 0 means the length is unknown, which leaves neither a bar nor a time left to
    // show.
    EXPECT_EQ(formatProgress(7, 0, 1.0, 10), "7 frames  7.0 fps");
    // 3725 = 3600 + 2 * 60 + 5; minutes and seconds are padded to two digits.
    EXPECT_EQ(formatDuration(3725), "1:02:05");
}

// The first update comes a moment after the first frame: no rate (millions of fps) and no time
// left until there is something to measure.
TEST(Progress, NoRateBeforeThereIsOneToMeasure) {
    // One frame in two microseconds would work out as 500000 per second.
    EXPECT_EQ(formatProgress(1, 200, 2e-6, 10), "[..........]  1/200");
    EXPECT_EQ(formatProgress(1, 0, 2e-6, 10), "1 frames");
    // With no time elapsed there is also a division by zero to stay clear of.
    EXPECT_EQ(formatProgress(0, 200, 0.0, 10), "[..........]  0/200");
    // The limit itself already counts as long enough. At 10 per second the remaining 195 frames
    // take 19.5 seconds, shown as 20.
    EXPECT_EQ(formatProgress(5, 200, kRateAfterSeconds, 10), "[..........]  5/200  10.0 fps  ETA 0:20");
}

TEST(ImageFolders, NamesSortAsNumbered) {
    // Runs of digits compare by value, so 2 comes before 10. The longest number does not fit in 64
    // bits, so an order that converts digits to an integer would misplace it. 02 and 2 are equal
    // in value and still need a fixed order, with the padded one first.
    std::vector<std::string> names = {
        "frame_10.png", "frame_2.png",  "frame_1.png", "b.png", "a10b.png",
        "a2b.png",      "frame_02.png", "a10a.png",    "A.png", "frame_100000000000000000000001.png",
        "frame_99.png"};
    std::sort(names.begin(), names.end(), naturalLess);
    const std::vector<std::string> expected = {"A.png",
                                               "a2b.png",
                                               "a10a.png",
                                               "a10b.png",
                                               "b.png",
                                               "frame_1.png",
                                               "frame_02.png",
                                               "frame_2.png",
                                               "frame_10.png",
                                               "frame_99.png",
                                               "frame_100000000000000000000001.png"};
    EXPECT_EQ(names, expected);
    // std::sort requires that nothing is less than itself; an order that breaks this is undefined
    // behaviour.
    EXPECT_FALSE(naturalLess("x", "x"));
}

TEST(RenderTool, BadParameterExitsWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // The output folder does not exist, so if the tool got as far as opening the output, the
    // message would be about that and the row would fail. These runs use the tool's real
    // parameters, not the small catalog, hence the different list of names.
    const Case cases[] = {
        {{"-o", "/nonexistent/x.mp4", "--set", "Colour=1"}, "valid names: \"Look\", \"Look Amount\""},
        {{"-o", "/nonexistent/x.mp4", "--set", "Detect=Radar"}, "\"Simulated\""},
        {{"-o", "/nonexistent/x.mp4", "--set", "Line Width=thick"}, "bad number"},
        {{"-o", "/nonexistent/x.mp4", "--size", "1920x"}, "--size"},
        {{"-o", "/nonexistent/x.mp4", "--preset", "/"}, "the preset / is a folder"},
        {{"-o", "/nonexistent/x.mp4", "--preset", "/nonexistent/p.json"},
         "cannot read preset file /nonexistent/p.json: No such file"},
    };
    for (const Case& c : cases) {
        tooltest::ToolResult r = tooltest::runRenderTool(c.args);
        // Status 2 stands for a mistake in the arguments, including a preset that cannot be read.
        EXPECT_EQ(r.exitCode, 2) << r.errorText;
        EXPECT_NE(r.errorText.find(c.mentions), std::string::npos) << r.errorText;
    }
}

TEST(RenderTool, MissingInputFailsWithStatusOne) {
    tooltest::TempDir dir;
    tooltest::ToolResult r = tooltest::runRenderTool({"-i", dir.file("missing.mp4"), "-o", dir.file("x.mp4"), "-q"});
    // The arguments are well formed here and only the input is absent, so this counts as a failed
    // run with status 1 and not as a usage mistake.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errorText.find("missing.mp4"), std::string::npos) << r.errorText;
}

TEST(Presets, WrittenPresetReadsBackUnchanged) {
    // The label holds what a writer has to escape or keep intact: a comma, quotes, a two-byte
    // character and a line break. The names need not belong to a catalog, since reading a preset
    // does not look them up.
    const Assignments saved = {{"Look", "Cyber HUD"},     {"Line Width", "2.5"},
                               {"Data Pulses", "Off"},    {"Label Text", "ALPHA, \"BRAVO\" \xc3\xa9\n2"},
                               {"Main Color", "#33FF88"}, {"Max Targets", "12"},
                               {"Label Mode", "Custom"}};
    tooltest::TempDir dir;
    const std::string path = dir.file("studio preset.json");
    std::string error;
    ASSERT_TRUE(writePreset(path, saved, error)) << error;
    PresetResult back = readPreset(path);
    ASSERT_TRUE(back.ok) << back.error;
    // Order counts as well as content, because later assignments win when a preset is applied.
    EXPECT_EQ(back.assignments, saved);
    // Missing folders are not created; the write fails and says why.
    EXPECT_FALSE(writePreset(dir.file("missing folder/p.json"), saved, error));
    EXPECT_FALSE(error.empty());
}
