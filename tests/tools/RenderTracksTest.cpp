// What the render tool hands out beside the picture: the targets the HUD drew, per frame. They
// must be the boxes in the output picture (the drawn pixels say where), follow shapes of known
// motion, score as a tracker should, come out the same every time, and never be left behind by
// a refused, failed or cancelled render.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/RunProgram.h"
#include "tests/tools/ToolRunner.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderMessages.h"

using tooltest::runRenderTool;
using tooltest::TempDir;
using tooltest::with;
namespace messages = render::messages;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Box {
    double x, y, w, h;
};

double iou(const Box& a, const Box& b) {
    const double w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0) return 0.0;
    return w * h / (a.w * a.h + b.w * b.h - w * h);
}

// Three bright shapes on a dark floor, each on its own band so no two ever meet: a tall one moving
// right, a wide one moving left, a square standing still. Whole pixels per frame, so their place
// in frame n is exact.
struct Shape {
    int w, h, x, dx, y;
    const char* colour;
};
constexpr Shape kShapes[] = {
    {48, 72, 20, 2, 16, "white"},
    {80, 40, 290, -2, 120, "0xffff40"},
    {40, 40, 160, 0, 200, "0x40ffff"},
};
constexpr int kClipWidth = 384, kClipHeight = 288, kClipFrames = 80, kClipFps = 25;
// Frames the tracker may take to settle on each shape (birth, fade-in, lock-on swell).
constexpr int kWarmUp = 10;

Box shapeAt(const Shape& s, int frame) { return {double(s.x + s.dx * frame), double(s.y), double(s.w), double(s.h)}; }

bool writeShapesClip(const std::string& path) {
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "color=c=0x101010:s=" + std::to_string(kClipWidth) + "x" +
                                         std::to_string(kClipHeight) + ":r=" + std::to_string(kClipFps)};
    std::string graph;
    std::string last = "0";
    int i = 1;
    for (const Shape& s : kShapes) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 std::string("color=c=") + s.colour + ":s=" + std::to_string(s.w) + "x" +
                                     std::to_string(s.h) + ":r=" + std::to_string(kClipFps)});
        const std::string out = "s" + std::to_string(i);
        graph += "[" + last + "][" + std::to_string(i) + "]overlay=x=" + std::to_string(s.x) + "+" +
                 std::to_string(s.dx) + "*n:y=" + std::to_string(s.y) + "[" + out + "];";
        last = out;
        ++i;
    }
    graph += "[" + last + "]format=yuv444p";
    args.insert(args.end(), {"-filter_complex", graph, "-frames:v", std::to_string(kClipFrames), "-c:v", "libx264",
                             "-qp", "0", path});
    return tooltest::runFfmpeg(args);
}

// Everything but the boxes off, boxes tight around what was detected, in a colour the clip has not.
const std::vector<std::string> kBoxesOnly = {"-q",
                                             "--set",
                                             "Detect=Bright",
                                             "--set",
                                             "Look=Original",
                                             "--set",
                                             "Box Style=Thin",
                                             "--set",
                                             "Colors=Custom",
                                             "--set",
                                             "Main Color=#FF00FF",
                                             "--set",
                                             "Box Padding=0",
                                             "--set",
                                             "Labels=Off",
                                             "--set",
                                             "Links=Off",
                                             "--set",
                                             "Points=Off",
                                             "--set",
                                             "Point Links=Off",
                                             "--set",
                                             "Scan Line=Off",
                                             "--set",
                                             "Grid=Off",
                                             "--set",
                                             "Crosshair=Off",
                                             "--set",
                                             "HUD Text=Off",
                                             "--set",
                                             "Trails=Off",
                                             "--set",
                                             "Flash On Beat=Off"};

bool magentaNear(const render::RgbaImage& image, double x, double y) {
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = cx + dx, py = cy + dy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            const std::uint8_t* p = image.at(px, py);
            // The outline over the passed-through picture: red and blue well above green. Nothing in the
            // clip is (its floor is grey, its shapes white, yellow and cyan).
            if (p[0] > p[1] + 25 && p[2] > p[1] + 25) return true;
        }
    return false;
}

}  // namespace

// The exported boxes are the drawn ones (the outline lies on their edges in the output picture,
// after --size with letterbox bars) and they follow the shapes.
TEST(RenderTracks, ExportedBoxesAreTheDrawnOnesAndFollowTheShapes) {
    TempDir dir;
    const std::string clip = dir.file("shapes.mkv");
    ASSERT_TRUE(writeShapesClip(clip));
    // 384x288 into 480x270: scaled by 270/288, centred between bars 60 pixels wide.
    constexpr double kScale = 270.0 / 288.0, kBar = 60.0;
    const tooltest::ToolResult r = runRenderTool(
        with({"-i", clip, "--size", "480x270", "-o", dir.file("frames/"), "--tracks", dir.file("t.json")}, kBoxesOnly));
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    const std::vector<render::RgbaImage> frames = tooltest::loadFrames(dir.file("frames/frame"));
    ASSERT_EQ(frames.size(), std::size_t(kClipFrames));

    const nlohmann::json doc = nlohmann::json::parse(readFile(dir.file("t.json")));
    EXPECT_EQ(doc["width"], 480);
    EXPECT_EQ(doc["fps"]["num"], kClipFps);
    EXPECT_EQ(doc["parameters"]["Detect"], "Bright");
    ASSERT_EQ(doc["frames"].size(), std::size_t(kClipFrames));
    for (int n = 0; n < kClipFrames; ++n) {
        const nlohmann::json& targets = doc["frames"][n]["targets"];
        // While they fade in the boxes swell toward their targets: drawn, and exported, larger.
        for (const Shape& s : kShapes) {
            if (n < kWarmUp) break;
            ASSERT_EQ(targets.size(), std::size(kShapes)) << "frame " << n;
            const Box truth = shapeAt(s, n);
            const Box shown{kBar + truth.x * kScale, truth.y * kScale, truth.w * kScale, truth.h * kScale};
            double best = 0.0;
            for (const nlohmann::json& t : targets) best = std::max(best, iou(shown, {t["x"], t["y"], t["w"], t["h"]}));
            EXPECT_GE(best, 0.7) << "frame " << n << " shape at x " << truth.x;
        }
        for (const nlohmann::json& t : targets) {
            // Fainter outlines blend into the floor; from half strength on they stand out.
            if (t["opacity"] < 0.5) continue;
            const double x0 = t["x"], y0 = t["y"], x1 = x0 + double(t["w"]), y1 = y0 + double(t["h"]);
            const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            for (const auto& [x, y] : {std::pair{x0, my}, {x1, my}, {mx, y0}, {mx, y1}}) {
                if (x < 0 || y < 0 || x >= frames[n].width || y >= frames[n].height) continue;
                EXPECT_TRUE(magentaNear(frames[n], x, y))
                    << "frame " << n << " id " << t["id"] << " at " << x << "," << y;
            }
            EXPECT_FALSE(magentaNear(frames[n], mx, my)) << "frame " << n << " id " << t["id"];
        }
    }
}

// The MOTChallenge file, written alone (no picture), scored against the clip's ground truth by
// the standard CLEAR-MOT rules.
TEST(RenderTracks, MotChallengeBoxesScoreAsAGoodTracker) {
    TempDir dir;
    const std::string clip = dir.file("shapes.mkv");
    ASSERT_TRUE(writeShapesClip(clip));
    const tooltest::ToolResult r = runRenderTool(with({"-i", clip, "--tracks", dir.file("t.csv")}, kBoxesOnly));
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    {
        std::ofstream gt(dir.file("gt.csv"));
        for (int n = 0; n < kClipFrames; ++n)
            for (std::size_t i = 0; i < std::size(kShapes); ++i) {
                const Box b = shapeAt(kShapes[i], n);
                gt << n + 1 << ',' << i + 1 << ',' << b.x << ',' << b.y << ',' << b.w << ',' << b.h << ",1,-1,-1,-1\n";
            }
    }
    int status = -1;
    const std::string score = testsupport::captureOutput(
        // Debian's interpreter, the one python3-scipy is installed for (not whatever PATH finds first).
        {"/usr/bin/python3", std::string(SENTRYLUME_SOURCE_DIR) + "/tests/tools/clear_mot.py", dir.file("gt.csv"),
         dir.file("t.csv"), "--first-frame", std::to_string(kWarmUp + 1)},
        status);
    ASSERT_EQ(status, 0) << score;
    double mota = -1.0;
    long switches = -1;
    ASSERT_EQ(std::sscanf(score.c_str(), "MOTA %lf MOTP %*f GT %*d FN %*d FP %*d IDSW %ld", &mota, &switches), 2)
        << score;
    EXPECT_GE(mota, 0.9) << score;
    EXPECT_EQ(switches, 0) << score;
}

// Simulated targets without input, twice: the same bytes in every format.
TEST(RenderTracks, TwoRendersWriteTheSameBytes) {
    for (const char* name : {"t.json", "t.csv", "t.txt"}) {
        TempDir a, b;
        for (const TempDir* d : {&a, &b}) {
            const tooltest::ToolResult r = runRenderTool(
                {"-q", "--size", "320x180", "--frames", "24", "--set", "Points=On", "--tracks", d->file(name)});
            ASSERT_EQ(r.exitCode, 0) << name << ": " << r.errorText;
        }
        ASSERT_EQ(a.list(), b.list()) << name;
        ASSERT_FALSE(a.list().empty()) << name;
        for (const std::string& file : a.list())
            EXPECT_TRUE(readFile(a.file(file)) == readFile(b.file(file))) << name << ": " << file;
    }
}

// Refused before anything runs, as the video output is, and nothing made.
TEST(RenderTracks, BadTrackPathsAreRefusedBeforeRendering) {
    TempDir dir;
    const std::string input = dir.file("in.csv");  // any readable file: the paths are checked first
    std::ofstream(input) << "1,1,0,0,1,1,1,-1,-1,-1\n";
    std::ofstream(dir.file("out.mp4")) << "earlier";
    ASSERT_EQ(::symlink(dir.file("out.mp4").c_str(), dir.file("link.json").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--tracks", dir.file("missing/t.json")}, messages::outputFolderMissing(dir.file("missing"))},
        {{"-i", input, "--tracks", input}, messages::outputIsInput(input)},
        {{"-o", dir.file("out.mp4"), "--tracks", dir.file("link.json")},
         messages::outputIsOtherOutput(dir.file("link.json"))},
        {{"--tracks", dir.file("t.xml")}, messages::tracksFormatUnknown(dir.file("t.xml"))},
        {{"-o", dir.file("v.mp4"), "--no-video", "--tracks", dir.file("t.json")}, messages::kNoVideoWithOutput},
        {{"--plugin", input, "--tracks", dir.file("t.json")}, messages::kTracksNeedBuiltInEffect},
    };
    for (const Case& c : cases) {
        const tooltest::ToolResult r = runRenderTool(with(c.args, {"-q", "--frames", "3"}));
        EXPECT_NE(r.exitCode, 0) << c.message;
        EXPECT_NE(r.errorText.find(c.message), std::string::npos) << r.errorText;
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.csv", "link.json", "out.mp4"})) << c.message;
    }
    EXPECT_EQ(readFile(dir.file("out.mp4")), "earlier");
}

// A render that fails after its tracks were complete (the picture cannot be kept) takes them back;
// a cancelled one never writes them.
TEST(RenderTracks, FailedOrCancelledRenderLeavesNoTracks) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("frames").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("frames/frame_000003.png").c_str(), 0755), 0);
    const tooltest::ToolResult failed = runRenderTool(
        {"-q", "--size", "64x48", "--frames", "5", "-o", dir.file("frames/"), "--tracks", dir.file("t.json")});
    EXPECT_EQ(failed.exitCode, render::kExitFailed) << failed.errorText;

    render::RenderOptions options;
    options.tracksPath = dir.file("c.csv");
    options.width = 64;
    options.height = 48;
    options.maxFrames = 50;
    std::string error;
    ASSERT_TRUE(render::classifyPaths(options, error)) << error;
    std::atomic<bool> cancel{false};
    render::RenderCallbacks callbacks;
    callbacks.cancel = &cancel;
    callbacks.progress = [&](render::RenderStage, long done, long) {
        if (done == 3) cancel = true;
    };
    callbacks.message = [](const std::string&) {};
    int status = -1;
    std::thread worker([&] { status = render::runRender(options, callbacks); });
    worker.join();
    EXPECT_EQ(status, render::kExitInterrupted);

    EXPECT_EQ(dir.list(), std::vector<std::string>{"frames"});
}
