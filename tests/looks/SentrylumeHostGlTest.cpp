// The looks through the built plugin, driven only through plugMain as a host would.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/looks/LooksGL.h"
#include "tests/plugin/PluginFixture.h"

namespace {

using plugintest::host;

// Adds one input picture to the plugin fixture. The descriptor from input() refers to input_
// without owning it, so it is good until the next input() call or TearDown.
class SentrylumeHostTest : public plugintest::PluginGL {
protected:
    // The texture is deleted before the base fixture undoes its own setup.
    void TearDown() override {
        looktest::deleteTexture(input_);
        plugintest::PluginGL::TearDown();
    }
    // A 96 x 54 picture of one colour inside a 128 x 64 host allocation.
    ffglhost::InputTexture input(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        looktest::deleteTexture(input_);
        std::vector<std::uint8_t> rgba(96 * 54 * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = a;
        }
        input_ = testgl::makeTexture(96, 54, rgba, 128, 64);
        ffglhost::InputTexture t;
        t.handle = input_;
        t.width = 96;
        t.height = 54;
        // The picture fills 96/128 = 0.75 of the texture's width and 54/64 = 0.84375 of its
        // height, so the plugin has to scale its coordinates to stay inside the picture.
        t.hardwareWidth = 128;
        t.hardwareHeight = 64;
        return t;
    }
    testgl::Rgba centre() { return testgl::pixelTopDown(target.read(), 96, 54, 48, 27); }

    GLuint input_ = 0;
};

TEST_F(SentrylumeHostTest, LooksAndBackgroundsByTheirLabels) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    const ffglhost::InputTexture in = input(150, 90, 30, 255);

    ASSERT_TRUE(host().setOption(id, "Look", "Original"));
    ASSERT_EQ(host().processFrame(id, &in, target.fbo), FF_SUCCESS);
    testgl::Rgba c = centre();
    EXPECT_NEAR(c.r, 150, 1);
    EXPECT_NEAR(c.g, 90, 1);
    EXPECT_NEAR(c.b, 30, 1);

    // Night Vision's preset turns on HUD text, scan line and crosshair. They are switched off so
    // that none of them can colour the sampled centre pixel.
    ASSERT_TRUE(host().setOption(id, "Look", "Night Vision"));
    ASSERT_TRUE(host().setOption(id, "HUD Text", "Off"));
    ASSERT_TRUE(host().setOption(id, "Scan Line", "Off"));
    ASSERT_TRUE(host().setOption(id, "Crosshair", "Off"));
    ASSERT_EQ(host().processFrame(id, &in, target.fbo), FF_SUCCESS);
    c = centre();
    EXPECT_GT(c.g, c.r);
    EXPECT_GT(c.g, c.b);

    ASSERT_TRUE(host().setOption(id, "Background", "White"));
    ASSERT_EQ(host().processFrame(id, &in, target.fbo), FF_SUCCESS);
    c = centre();
    // A channel holds at most 255, so the sum reaches 1020 only when all four are full: opaque
    // white.
    EXPECT_EQ(c.r + c.g + c.b + c.a, 4 * 255);

    ASSERT_TRUE(host().setOption(id, "Background", "Transparent"));
    ASSERT_EQ(host().processFrame(id, &in, target.fbo), FF_SUCCESS);
    EXPECT_EQ(centre().a, 0);
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

TEST_F(SentrylumeHostTest, InkTrailsAndHugeCountsRunFrameAfterFrame) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    const ffglhost::InputTexture in = input(128, 128, 128, 255);
    ASSERT_TRUE(host().setOption(id, "Look", "Ink Trails"));
    ASSERT_TRUE(host().setOption(id, "Detect", "Simulated"));
    ASSERT_TRUE(host().setOption(id, "Points", "On"));
    // No int can hold 1e30, and converting such a float is undefined in C++, so the limit has to
    // apply before the conversion.
    ASSERT_TRUE(host().setFloat(id, "Point Count", 1e30f));
    ASSERT_TRUE(host().setFloat(id, "Max Targets", 1e30f));
    ASSERT_TRUE(host().setFloat(id, "Links Per Target", 1e30f));
    ASSERT_TRUE(host().setOption(id, "Links", "On"));
    // Ink Trails swaps its two targets from frame to frame, so four frames use each of them more
    // than once.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(host().processFrame(id, &in, target.fbo), FF_SUCCESS);
    // A frame without input must also succeed in the middle of a run, and still give an opaque
    // picture.
    ASSERT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    EXPECT_EQ(centre().a, 255);
    EXPECT_TRUE(host().logs().empty());
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

}  // namespace
