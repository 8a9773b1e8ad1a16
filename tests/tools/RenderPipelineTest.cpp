// The renderer decodes, draws and encodes on three threads with the read-back one frame behind the
// drawing. What comes out must not show it: every input frame once, in order, the last one too,
// and the same bytes from run to run.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/tools/ToolRunner.h"
#include "tools/render/ImageFiles.h"

using render::RgbaImage;
using tooltest::TempDir;

namespace {

// Numbered PNG frames written by the tool into a folder, in order.
std::vector<RgbaImage> loadFrameFolder(const std::string& folder) {
    std::vector<RgbaImage> frames;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", n);
        RgbaImage f;
        std::string error;
        if (!render::loadImage(folder + name, f, error)) break;
        frames.push_back(std::move(f));
    }
    return frames;
}

double meanGrey(const RgbaImage& image) {
    double sum = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) sum += image.pixels[i + 1];
    return sum / static_cast<double>(image.pixels.size() / 4);
}

}  // namespace

// Each frame of the clip is a flat grey of its own, stored losslessly, and the effect draws
// nothing of its own: frame k of the output is frame k of the input.
TEST(RenderPipeline, EveryFrameComesOutOnceInOrderToTheLast) {
    TempDir dir;
    constexpr int kFrames = 7;  // odd, so the last frame is never the second of a pair
    constexpr int kStep = 30;
    std::vector<RgbaImage> greys(kFrames);
    for (int k = 0; k < kFrames; ++k) {
        greys[k].resize(48, 32);
        for (std::size_t i = 0; i < greys[k].pixels.size(); ++i)
            greys[k].pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(20 + kStep * k);
    }
    const std::string clip = dir.file("greys.mkv");
    ASSERT_TRUE(tooltest::encodeClip(clip, greys, 10, {"-c:v", "ffv1"}));

    struct Case {
        const char* name;
        std::vector<std::string> limit;
        int expected;
    };
    const Case cases[] = {
        {"whole clip", {}, kFrames}, {"--frames 4", {"--frames", "4"}, 4}, {"--frames 1", {"--frames", "1"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file(std::string("out ") + std::to_string(c.expected) + "/");
        std::vector<std::string> args = {"-i", clip, "-o", out, "--set", "Look Amount=0", "--set", "Overlay Opacity=0",
                                         "-q"};
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        tooltest::ToolResult r = tooltest::runRenderTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        const std::vector<RgbaImage> frames = loadFrameFolder(out);
        ASSERT_EQ(static_cast<int>(frames.size()), c.expected);
        for (int k = 0; k < c.expected; ++k) EXPECT_NEAR(meanGrey(frames[k]), 20 + kStep * k, 2.0) << "frame " << k;
    }
}

// Two renders of the same clip with the same settings, side by side so that each disturbs the
// other's timing, give the same frames bit for bit: nothing that comes out may depend on how the
// tool's threads, the effect's glyph worker or the driver's compiler threads were scheduled. The
// HUD's text and labels are on, the composite is a look with a specialised program, and the beat
// flashes.
TEST(RenderPipeline, SameInputAndSettingsGiveTheSameBytes) {
    TempDir dir;
    constexpr int kW = 160, kH = 120, kFrames = 12;
    const std::string clip = dir.file("square.mp4");
    ASSERT_TRUE(tooltest::writeMovingSquareClip(clip, kW, kH, kFrames, 10));
    auto args = [&](const std::string& out) {
        return std::vector<std::string>{"-i",    clip,        "-o",    out,           "--set", "Look=Cyber HUD",
                                        "--set", "Labels=On", "--set", "HUD Text=On", "--bpm", "150",
                                        "-q"};
    };
    constexpr int kRuns = 3;
    std::vector<std::unique_ptr<tooltest::RunningTool>> tools;
    for (int i = 0; i < kRuns; ++i)
        tools.push_back(std::make_unique<tooltest::RunningTool>(args(dir.file("run" + std::to_string(i) + "/"))));
    for (auto& tool : tools) {
        ASSERT_TRUE(tool->started());
        tooltest::ToolResult r = tool->wait();
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
    }
    const std::vector<RgbaImage> first = loadFrameFolder(dir.file("run0"));
    ASSERT_EQ(static_cast<int>(first.size()), kFrames);
    for (int i = 1; i < kRuns; ++i) {
        const std::vector<RgbaImage> again = loadFrameFolder(dir.file("run" + std::to_string(i)));
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t k = 0; k < first.size(); ++k) {
            std::size_t differing = 0;
            for (std::size_t b = 0; b < first[k].pixels.size(); ++b)
                differing += first[k].pixels[b] != again[k].pixels[b];
            EXPECT_EQ(differing, 0u) << "run " << i << ", frame " << k;
        }
    }
}
