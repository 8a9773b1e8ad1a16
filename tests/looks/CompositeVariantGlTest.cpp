// The composite's specialised programs (look and detect mode compiled in) against the general
// program: the same frame, drawn both ways, must come out the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/LookTable.h"
#include "tests/looks/LooksGL.h"
#include "tests/support/EffectOptions.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/WaitForBuilds.h"

namespace {

// A grid cell covers exactly 8 x 8 pixels here (96 / 12 and 64 / 8), so cell edges fall on pixel
// edges.
constexpr int kW = 96;
constexpr int kH = 64;
constexpr int kGridW = 12;
constexpr int kGridH = 8;

// Colour, brightness and alpha all vary across the picture, so every detect rule and every look
// has something to decide on.
std::vector<std::uint8_t> testPicture() {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kW + x) * 4];
            // Alpha runs from 60 at x = 0 to 255 at x = 95, so no pixel is fully transparent. The
            // colour channels are scaled by a / 255, which keeps each at or below alpha, as
            // premultiplied colour requires.
            const int a = 60 + (x * 195) / (kW - 1);
            p[0] = static_cast<std::uint8_t>(((x * 255) / (kW - 1)) * a / 255);
            // Both sides of the XOR fit in eight bits, so the result does too and the scaled value
            // cannot wrap in the cast.
            p[1] = static_cast<std::uint8_t>((((y * 255) / (kH - 1)) ^ (x * 5 & 0xff)) * a / 255);
            p[2] = static_cast<std::uint8_t>((((x + y) * 97) & 0xff) * a / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    return px;
}

class CompositeVariantTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(rig_.setUp(kW, kH));
        input_ = testgl::makeTexture(kW, kH, testPicture());
        mask_ = testgl::r8Texture(kGridW, kGridH, looktest::rampBytes(kGridW, kGridH, 23));
        bg_ = testgl::r8Texture(kGridW, kGridH, looktest::rampBytes(kGridW, kGridH, 41));
        ink_ = testgl::r8Texture(kGridW, kGridH, looktest::rampBytes(kGridW, kGridH, 67));
    }
    void TearDown() override {
        for (GLuint* t : {&input_, &mask_, &bg_, &ink_}) looktest::deleteTexture(*t);
        rig_.tearDown();
        GlTest::TearDown();
    }
    looktest::CompositeRig rig_;
    // Zero until created: gtest runs TearDown even when an assertion ends SetUp early, and it
    // passes all four to deleteTexture.
    GLuint input_ = 0, mask_ = 0, bg_ = 0, ink_ = 0;
};

// One test per look, so that a parallel ctest spreads them.
class CompositeVariantLooks : public CompositeVariantTest, public ::testing::WithParamInterface<int> {};

TEST_P(CompositeVariantLooks, EveryVariantDrawsWhatTheGeneralProgramDraws) {
    if (!ProgramVariants::driverCompilesInBackground())
        GTEST_SKIP() << "the driver does not compile in the background; only the general program draws";
    ASSERT_TRUE(rig_.pass().variants().started());
    ASSERT_TRUE(testgl::waitForBuilds(rig_.builds())) << "variants not compiled within a minute";
    const int look = GetParam();
    // Seven detect modes, three backgrounds and two amounts make 42 frames per look, each drawn
    // twice.
    for (int detect = 0; detect <= 6; ++detect)
        for (int background : {0, 1, 2})
            for (float amount : {1.0f, 0.5f}) {
                LookFrame f;
                f.inputTexture = input_;
                f.bgTexture = bg_;
                f.gateTexture = mask_;
                f.gridWidth = kGridW;
                f.gridHeight = kGridH;
                f.inkRan = true;
                f.inkTexture = ink_;
                f.look = look;
                f.detectMode = detect;
                f.background = background;
                f.amount = amount;
                f.elapsedTime = 3.25;
                f.flash = 0.4f;
                f.main[0] = 0.2f;
                f.main[1] = 0.9f;
                f.main[2] = 0.5f;
                const std::string what = std::string(lookName(look)) + ", detect " + std::to_string(detect) +
                                         ", background " + std::to_string(background) + ", amount " +
                                         std::to_string(amount);
                // Without this check a variant that is not ready could leave the general program
                // drawing both images, and the comparison would pass without testing anything. It
                // is fatal, while a pixel mismatch below lets the remaining combinations run.
                ASSERT_TRUE(rig_.pass().variants().ready(CompositePass::variantIndex(f))) << what;
                // Both draws use the same rig and the same f, clock included, so the switch is the
                // only thing that changes between them. Variants are on again when the iteration
                // ends.
                rig_.setVariantsEnabled(false);
                const std::vector<std::uint8_t> general = rig_.draw(f);
                rig_.setVariantsEnabled(true);
                const std::vector<std::uint8_t> variant = rig_.draw(f);
                EXPECT_LE(looktest::maxDifference(general, variant), 1) << what;
            }
}

// The end of Range is exclusive, so the last look tested is kLookCount - 1. gtest needs the
// generated names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Looks, CompositeVariantLooks, ::testing::Range(0, int(kLookCount)),
                         [](const ::testing::TestParamInfo<int>& info) { return testfx::lookTestName(info.param); });

}  // namespace
