// The renderer run as a user runs it: a generated clip in, a video or PNG frames out.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/tools/ToolRunner.h"
#include "tools/render/ContactSheet.h"
#include "tools/render/ImageFiles.h"

using tooltest::ProbedVideo;
using tooltest::runRenderTool;
using tooltest::TempDir;

namespace {

constexpr int kClipW = 160, kClipH = 120, kClipFrames = 24;

class RenderEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        clip = dir.file("moving square.mp4");  // a space in the path must survive
        ASSERT_TRUE(tooltest::writeMovingSquareClip(clip, kClipW, kClipH, kClipFrames, 24));
    }
    TempDir dir;
    std::string clip;
};

// Share of pixels whose colour differs by more than a small tolerance.
double differingShare(const render::RgbaImage& a, const render::RgbaImage& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1.0;
    long differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
        differing += d > 24;
    }
    return double(differing) / double(a.pixels.size() / 4);
}

}  // namespace

TEST_F(RenderEndToEnd, VideoOutputHasEveryFrameAtTheRequestedSize) {
    const std::string out = dir.file("out.mp4");
    tooltest::ToolResult r = runRenderTool({"-i", clip, "-o", out, "--size", "192x144", "--set", "Look=Cyber HUD",
                                            "--bpm", "128", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    ProbedVideo v;
    ASSERT_TRUE(tooltest::probeVideo(out, v));
    EXPECT_EQ(v.frames, kClipFrames);
    EXPECT_EQ(v.width, 192);
    EXPECT_EQ(v.height, 144);
    EXPECT_EQ(v.pixelFormat, "yuv420p");
}

TEST_F(RenderEndToEnd, HudAndLookChangeThePicture) {
    const std::string full = dir.file("full/"), plain = dir.file("plain/");
    tooltest::ToolResult a = runRenderTool({"-i", clip, "-o", full, "--set", "Look=Cyber HUD", "-q"});
    ASSERT_EQ(a.exitCode, 0) << a.errorText;
    std::vector<std::string> off = {"-i", clip, "-o", plain, "--set", "Look=Cyber HUD", "--set", "Look Amount=0",
                                    "--set", "Background=Original", "-q"};
    for (const char* element : {"Boxes", "Labels", "Links", "Points", "Point Links", "Scan Line", "Grid", "Crosshair",
                                "HUD Text", "Trails"}) {
        off.push_back("--set");
        off.push_back(std::string(element) + "=Off");
    }
    off.insert(off.end(), {"--set", "Flash On Beat=Off", "--set", "Overlay Opacity=0"});
    tooltest::ToolResult b = runRenderTool(off);
    ASSERT_EQ(b.exitCode, 0) << b.errorText;

    render::RgbaImage withHud, without;
    std::string error;
    ASSERT_TRUE(render::loadImage(dir.file("full/frame_000024.png"), withHud, error)) << error;
    ASSERT_TRUE(render::loadImage(dir.file("plain/frame_000024.png"), without, error)) << error;
    EXPECT_FALSE(render::loadImage(dir.file("full/frame_000025.png"), withHud, error));
    ASSERT_TRUE(render::loadImage(dir.file("full/frame_000024.png"), withHud, error));
    EXPECT_EQ(withHud.width, kClipW);
    EXPECT_EQ(withHud.height, kClipH);
    EXPECT_GT(differingShare(withHud, without), 0.02);
}

TEST_F(RenderEndToEnd, TransparentBackgroundKeepsAlphaInMov) {
    const std::string out = dir.file("alpha.mov");
    tooltest::ToolResult r =
        runRenderTool({"-i", clip, "-o", out, "--frames", "3", "--set", "Background=Transparent", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    ProbedVideo v;
    ASSERT_TRUE(tooltest::probeVideo(out, v));
    EXPECT_EQ(v.frames, 3);
    EXPECT_EQ(v.pixelFormat.rfind("yuva", 0), 0u) << v.pixelFormat;
}

TEST_F(RenderEndToEnd, ContactSheetTilesTheSevenLooks) {
    const std::string sheetPath = dir.file("sheet.png");
    tooltest::ToolResult r = runRenderTool({"-i", clip, "--contact-sheet", sheetPath, "--sheet-frame", "12", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    render::RgbaImage sheet;
    std::string error;
    ASSERT_TRUE(render::loadImage(sheetPath, sheet, error)) << error;
    // Seven looks and the title in four columns, two rows.
    const render::SheetLayout layout;
    EXPECT_EQ(sheet.width, layout.gap + 4 * (kClipW + layout.gap));
    EXPECT_EQ(sheet.height, layout.gap + 2 * (kClipH + render::captionStripHeight(layout) + layout.gap));
}

TEST(RenderWithoutInput, SimulatedFramesAtTheDefaultCount) {
    TempDir dir;
    tooltest::ToolResult r = runRenderTool({"-o", dir.file("sim.png"), "--frames", "4", "--size", "96x64", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    render::RgbaImage frame;
    std::string error;
    ASSERT_TRUE(render::loadImage(dir.file("sim_000004.png"), frame, error)) << error;
    EXPECT_EQ(frame.width, 96);
    EXPECT_EQ(frame.height, 64);
    EXPECT_FALSE(render::loadImage(dir.file("sim_000005.png"), frame, error));
}
