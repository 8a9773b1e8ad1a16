// Every look with the whole HUD switched on over a moving scene. With SENTRYLUME_WRITE_GALLERY set
// to a folder, the last frame of each look is also written there as a PNG for people to judge.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/hud/HudPipelineRig.h"
#include "tests/hud/PngWriter.h"
#include "tests/support/EffectOptions.h"

namespace {

using namespace hudpipe;

// Four subjects of different shapes (upright, wide, square) entering a 480 x 270 frame from its
// edges, so the learned background starts empty.
MovingScene galleryScene()
{
    return MovingScene(480, 270,
                       {{-40, 120, 2.0f, 0.0f, 40, 70, 240, 230, 220},
                        {480, 40, -1.6f, 0.2f, 80, 40, 220, 200, 120},
                        {250, 270, 0.5f, -1.5f, 45, 45, 200, 235, 250},
                        {520, 172, -2.2f, 0.0f, 30, 60, 250, 210, 200}});
}

// "Cyber HUD" -> "cyber-hud".
std::string fileStem(const char* look)
{
    std::string s;
    for (const char* c = look; *c; ++c)
        s += *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return s;
}

// No beat information is sent, so no beat flash or glitch: boxes show their look's own colour.
constexpr int kFrames = 100;

TEST(HudGallery, EveryLookDrawsTheFullHudOverTheMovingScene)
{
    ASSERT_NE(testgl::sharedContext(), nullptr);
    ASSERT_TRUE(host().loaded()) << host().error();
    const char* folder = std::getenv("SENTRYLUME_WRITE_GALLERY");

    for (int look = 0; look < 7; ++look) {
        SCOPED_TRACE(testfx::kLookNames[look]);
        MovingScene scene = galleryScene();
        EffectRun run(scene.width(), scene.height());
        ASSERT_TRUE(run.ready());
        ASSERT_TRUE(run.option("Look", testfx::kLookNames[look]));
        ASSERT_TRUE(run.allToggles("On"));
        for (int f = 0; f < kFrames; ++f) {
            scene.paint(f);
            ASSERT_EQ(run.step(&scene), FF_SUCCESS);
        }
        const std::vector<std::uint8_t> pixels = run.read();

        // The frame corner marks lie 5.5 pixels in from each corner at this size, in hudColor at
        // alpha 0.7: the top-left arm must stand out from the dark floor in every look but the
        // near-black "Ink Trails" and "Tracking Fog" marks, which are checked for presence only.
        const testgl::Rgba mark = testgl::pixelTopDown(pixels, scene.width(), scene.height(), 15, 5);
        const testgl::Rgba floor = testgl::pixelTopDown(pixels, scene.width(), scene.height(), 15, 0);
        EXPECT_NE(mark.r + mark.g + mark.b, floor.r + floor.g + floor.b);

        if (folder) {
            const std::string name =
                std::string(folder) + "/" + std::to_string(look) + "-" + fileStem(testfx::kLookNames[look]) + ".png";
            EXPECT_TRUE(pngwriter::writeBottomUp(name, scene.width(), scene.height(), pixels)) << name;
        }
    }
}

}  // namespace
