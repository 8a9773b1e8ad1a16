// The renderer run as a user runs it: a generated clip in, a video or PNG frames out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/tools/ToolRunner.h"
#include "tools/render/ContactSheet.h"
#include "tools/render/ImageFiles.h"

using tooltest::ProbedVideo;
using tooltest::runRenderTool;
using tooltest::TempDir;

namespace {

// Runs the renderer through runRenderTool, checks the exit code first, then inspects what landed
// on disk: videos by probing their streams, PNG files by loading their pixels. Tests on the
// fixture start from a freshly written clip in their own temporary folder, while the plain tests
// build their own input or give none. Pictures are compared through small statistics with margins,
// because lossy video coding shifts pixel values slightly. Frame files are numbered from 1, so
// loading the last expected number and failing to load the next one pins the exact count.
constexpr int kClipW = 160, kClipH = 120, kClipFrames = 24;

class RenderEndToEnd : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests can rely on the clip being
    // there.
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
    // -1 marks pictures that cannot be compared. The callers expect a share above zero, so a wrong
    // size fails them instead of passing as a difference.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1.0;
    long differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        int d = 0;
        // The channel that differs most decides, and alpha is left out: (100,100,100) against
        // (100,130,90) gives d = 30, which is over 24 and counts as one differing pixel.
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
        differing += d > 24;
    }
    return double(differing) / double(a.pixels.size() / 4);
}

}  // namespace

TEST_F(RenderEndToEnd, VideoOutputHasEveryFrameAtTheRequestedSize) {
    const std::string out = dir.file("out.mp4");
    tooltest::ToolResult r =
        runRenderTool({"-i", clip, "-o", out, "--size", "192x144", "--set", "Look=Cyber HUD", "--bpm", "128", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    ProbedVideo v;
    ASSERT_TRUE(tooltest::probeVideo(out, v));
    EXPECT_EQ(v.frames, kClipFrames);
    EXPECT_EQ(v.width, 192);
    EXPECT_EQ(v.height, 144);
    EXPECT_EQ(v.pixelFormat, "yuv420p");
}

TEST_F(RenderEndToEnd, HudAndLookChangeThePicture) {
    // The trailing slash asks for a folder of numbered PNG files rather than a single video.
    const std::string full = dir.file("full/"), plain = dir.file("plain/");
    tooltest::ToolResult a = runRenderTool({"-i", clip, "-o", full, "--set", "Look=Cyber HUD", "-q"});
    ASSERT_EQ(a.exitCode, 0) << a.errorText;
    // The look stays selected but its amount is 0 and the background is the original, so this run
    // should come close to the bare input.
    std::vector<std::string> off = {
        "-i", clip, "-o", plain, "--set", "Look=Cyber HUD", "--set", "Look Amount=0", "--set", "Background=Original",
        "-q"};
    for (const char* element : {"Boxes", "Labels", "Links", "Points", "Point Links", "Scan Line", "Grid", "Crosshair",
                                "HUD Text", "Trails"}) {
        off.push_back("--set");
        off.push_back(std::string(element) + "=Off");
    }
    // The flash and the overlay opacity are switched off as well, since they are not among the
    // on/off elements in the loop.
    off.insert(off.end(), {"--set", "Flash On Beat=Off", "--set", "Overlay Opacity=0"});
    tooltest::ToolResult b = runRenderTool(off);
    ASSERT_EQ(b.exitCode, 0) << b.errorText;

    render::RgbaImage withHud, without;
    std::string error;
    ASSERT_TRUE(render::loadImage(dir.file("full/frame_000024.png"), withHud, error)) << error;
    ASSERT_TRUE(render::loadImage(dir.file("plain/frame_000024.png"), without, error)) << error;
    // The clip has 24 frames, so a 25th file would mean the renderer wrote too many.
    EXPECT_FALSE(render::loadImage(dir.file("full/frame_000025.png"), withHud, error));
    // The failed load above was handed the same image, so it is loaded again before its size and
    // pixels are used.
    ASSERT_TRUE(render::loadImage(dir.file("full/frame_000024.png"), withHud, error));
    EXPECT_EQ(withHud.width, kClipW);
    EXPECT_EQ(withHud.height, kClipH);
    // 2% of 160 x 120 pixels is 384, so a few stray pixels from coding noise are not enough to
    // pass.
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
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // test: yuva420p and yuva444p10le both pass, yuv420p does not.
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
    // One gap leads and one follows each tile, so the width is 4 * 160 plus five gaps. The height
    // adds a caption strip to each row in the same way.
    EXPECT_EQ(sheet.width, layout.gap + 4 * (kClipW + layout.gap));
    EXPECT_EQ(sheet.height, layout.gap + 2 * (kClipH + render::captionStripHeight(layout) + layout.gap));
}

namespace {

// Colour averages of one tile on the 0 to 255 scale, enough to tell a tint from grey without
// comparing single pixels.
struct TileStats {
    double mean[3] = {0, 0, 0};
    double spread = 0;  // mean over pixels of max - min channel: 0 for grey
};

// Cuts one picture out of the sheet, counting tiles row by row from 0. With four columns, index 5
// is column 1 of row 1. w and h must be the clip's own size, because they also set the distance
// between tiles. The caption lies below the picture and is not copied.
render::RgbaImage tileOf(const render::RgbaImage& sheet, int index, int w, int h) {
    const render::SheetLayout layout;
    const int x0 = layout.gap + (index % layout.columns) * (w + layout.gap);
    const int y0 = layout.gap + (index / layout.columns) * (h + render::captionStripHeight(layout) + layout.gap);
    render::RgbaImage tile;
    tile.resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::copy_n(sheet.at(x0 + x, y0 + y), 4, tile.at(x, y));
    return tile;
}

TileStats statsOf(const render::RgbaImage& tile) {
    TileStats s;
    // A double, so the divisions below keep their fractions; with integers each p[c] / n would be
    // 0 for any tile of more than 255 pixels.
    const double n = tile.width * tile.height;
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            const std::uint8_t* p = tile.at(x, y);
            for (int c = 0; c < 3; ++c) s.mean[c] += p[c] / n;
            // A pixel of (200,100,50) adds 150 / n, a grey one adds nothing.
            s.spread += (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]})) / n;
        }
    return s;
}

// Average absolute difference per colour channel, alpha skipped. Both pictures must have the same
// size, since a's length drives the index into b.
double meanDifference(const render::RgbaImage& a, const render::RgbaImage& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    // Three of every four bytes are colour: a 96 x 64 tile has 24576 bytes, so the sum is divided
    // by 18432.
    return sum / (a.pixels.size() * 3 / 4);
}

}  // namespace

// The sheet shows each look's own treatment of the same frame: "Original" is the input, the
// others recolour it the way their names promise, and no two tiles are alike. The HUD is off so
// only the looks differ.
TEST(ContactSheet, TilesDifferTheWayTheLooksDo) {
    TempDir dir;
    constexpr int kW = 96, kH = 64;
    const render::RgbaImage picture = tooltest::quadrantPicture(kW, kH);
    const std::string clip = dir.file("quadrants.mp4");
    // Four identical frames, so the sheet frame asked for below shows this picture whichever way
    // frames are counted. The low CRF keeps the coded colours close to it.
    ASSERT_TRUE(tooltest::encodeClip(clip, std::vector<render::RgbaImage>(4, picture), 10,
                                     {"-c:v", "libx264", "-crf", "12", "-pix_fmt", "yuv420p"}));
    const std::string sheetPath = dir.file("sheet.png");
    tooltest::ToolResult r = runRenderTool(
        {"-i", clip, "--contact-sheet", sheetPath, "--sheet-frame", "3", "--set", "Overlay Opacity=0", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    render::RgbaImage sheet;
    std::string error;
    ASSERT_TRUE(render::loadImage(sheetPath, sheet, error)) << error;
    // In the order of the "Look" option.
    enum { Fog, NightVision, Thermal, PointCloud, Ink, Cyber, Original, Looks };
    std::vector<render::RgbaImage> tiles;
    std::vector<TileStats> stats;
    // Looks is the number of looks, so the loop stops before the title tile that follows them.
    for (int i = 0; i < Looks; ++i) {
        tiles.push_back(tileOf(sheet, i, kW, kH));
        stats.push_back(statsOf(tiles.back()));
    }
    auto describe = [&](int i) {
        std::ostringstream s;
        s << "tile " << i << " mean " << stats[i].mean[0] << "," << stats[i].mean[1] << "," << stats[i].mean[2]
          << " spread " << stats[i].spread;
        return s.str();
    };
    // The original tile has still been through 4:2:0 video, which blurs saturated colours, so it
    // is compared at the quadrant centres and with a tolerance.
    EXPECT_LE(tooltest::quadrantCentreDifference(tiles[Original], picture), 28);
    for (int grey : {Fog, Ink}) EXPECT_LT(stats[grey].spread, 12) << describe(grey);
    const TileStats& nv = stats[NightVision];
    // Green must beat the stronger of the other two: with red at 40 and blue at 30 it has to
    // exceed 60.
    EXPECT_GT(nv.mean[1], 1.5 * std::max(nv.mean[0], nv.mean[2])) << describe(NightVision);
    const TileStats& cy = stats[Cyber];
    // The weaker of green and blue is tested, so both must stand above red; a tile that is only
    // green or only blue fails.
    EXPECT_GT(std::min(cy.mean[1], cy.mean[2]), 1.3 * cy.mean[0]) << describe(Cyber);
    const TileStats& th = stats[Thermal];
    EXPECT_GT(th.mean[0], th.mean[1]) << describe(Thermal);
    // The three means together stay under 180, an average of 60 per channel, which holds only for
    // a mostly dark picture.
    EXPECT_LT(stats[PointCloud].mean[0] + stats[PointCloud].mean[1] + stats[PointCloud].mean[2], 3 * 60)
        << describe(PointCloud);
    // b starts after a, so each of the 21 pairs is compared once and no tile with itself.
    for (int a = 0; a < Looks; ++a)
        for (int b = a + 1; b < Looks; ++b)
            EXPECT_GT(meanDifference(tiles[a], tiles[b]), 8.0) << describe(a) << " vs " << describe(b);
}

TEST(RenderWithoutInput, SimulatedFramesAtTheDefaultCount) {
    TempDir dir;
    // Without -i the renderer makes its own frames. A .png output name serves as a pattern:
    // sim.png becomes sim_000001.png and so on.
    tooltest::ToolResult r = runRenderTool({"-o", dir.file("sim.png"), "--frames", "4", "--size", "96x64", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    render::RgbaImage frame;
    std::string error;
    ASSERT_TRUE(render::loadImage(dir.file("sim_000004.png"), frame, error)) << error;
    EXPECT_EQ(frame.width, 96);
    EXPECT_EQ(frame.height, 64);
    EXPECT_FALSE(render::loadImage(dir.file("sim_000005.png"), frame, error));
}

// --plugin renders through a module, driven through plugMain only; a file that is no effect is
// refused, naming it, with nothing made.
TEST(RenderWithPlugin, RendersThroughTheModuleGiven) {
    TempDir dir;
    const std::vector<std::string> common = {"--frames", "2", "--size", "96x64", "-q"};
    tooltest::ToolResult r =
        runRenderTool(tooltest::with({"-o", dir.file("module.png"), "--plugin", SENTRYLUME_PLUGIN_PATH}, common));
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    render::RgbaImage frame;
    std::string error;
    ASSERT_TRUE(render::loadImage(dir.file("module_000002.png"), frame, error)) << error;
    EXPECT_EQ(frame.width, 96);
    EXPECT_EQ(frame.height, 64);

    // The name looks like a shared library but the content is text, so the refusal has to come
    // from trying to load it.
    const std::string notEffect = dir.file("notes.so");
    std::FILE* f = std::fopen(notEffect.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not an effect\n", f);
    // Closing flushes the buffered text, so the renderer finds the complete file.
    std::fclose(f);
    r = runRenderTool(tooltest::with({"-o", dir.file("none.png"), "--plugin", notEffect}, common));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errorText.find("cannot load " + notEffect), std::string::npos) << r.errorText;
    // The whole folder is compared: the frames of the first run and the text file, with nothing
    // named after none.png.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"module_000001.png", "module_000002.png", "notes.so"}));
}

// The README's own example for your own footage: each of its settings must change the picture,
// or the example promises something it does not show.
TEST_F(RenderEndToEnd, ReadmeExampleSettingsEachShow) {
    std::ifstream readme(std::string(SENTRYLUME_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    const std::size_t example = all.find("sentrylume-render -i clip.mp4 -o out.mp4");
    // An unreadable README leaves the text empty, so it also stops here.
    ASSERT_NE(example, std::string::npos);
    // The block runs to the closing code fence. Without one, find returns npos and substr takes
    // the rest of the text.
    const std::string block = all.substr(example, all.find("```", example) - example);
    std::vector<std::string> sets;
    // Captures what stands between the quotes, so --set "A=1" yields A=1. The regex needs a name
    // because the iterators keep a pointer to it.
    const std::regex set("--set \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(block.begin(), block.end(), set); it != std::sregex_iterator(); ++it)
        sets.push_back((*it)[1]);
    // With no settings the loop at the end would check nothing and the test would pass.
    ASSERT_FALSE(sets.empty()) << block;

    // Renders the clip with the given settings into a folder of its own and returns the last
    // frame. It uses EXPECT because ASSERT returns without a value, which a lambda returning an
    // image cannot do.
    auto renderWith = [&](const std::vector<std::string>& chosen, const std::string& name) {
        std::vector<std::string> args = {"-i", clip, "-o", dir.file(name + "/"), "-q"};
        for (const std::string& s : chosen) args.insert(args.end(), {"--set", s});
        tooltest::ToolResult r = runRenderTool(args);
        EXPECT_EQ(r.exitCode, 0) << r.errorText;
        render::RgbaImage last;
        std::string error;
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%06d.png", kClipFrames);
        EXPECT_TRUE(render::loadImage(dir.file(name) + file, last, error)) << error;
        return last;
    };
    const render::RgbaImage full = renderWith(sets, "all");
    // Leaves out one setting at a time, so each is judged in the company of the others: three
    // settings take four renders, counting the full one.
    for (std::size_t leftOut = 0; leftOut < sets.size(); ++leftOut) {
        std::vector<std::string> fewer = sets;
        fewer.erase(fewer.begin() + static_cast<long>(leftOut));
        const render::RgbaImage without = renderWith(fewer, "without" + std::to_string(leftOut));
        // One pixel beyond the tolerance is enough, since a setting may touch only a small part of
        // the picture.
        EXPECT_GT(differingShare(full, without), 0.0) << "\"" << sets[leftOut] << "\" changes nothing";
    }
}
