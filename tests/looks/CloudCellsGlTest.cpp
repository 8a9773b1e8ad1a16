// The point cloud reads each dot cell's subject and edge strength from the composite's cell pass.
// Its picture must be the one a composite draws that evaluates them at every pixel (the same body
// built with CLOUD_PER_PIXEL), for every detect rule, for cell sizes that do and do not divide the
// output, and for an input that fills only part of its texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "embedded/EmbeddedFile.h"
#include "looks/CompositePass.h"
#include "core/LookTable.h"
#include "tests/looks/LooksGL.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/WaitForBuilds.h"

namespace {

constexpr int kW = 101;  // divisible by none of the cell sizes below
constexpr int kH = 67;
constexpr int kGridW = 13;
constexpr int kGridH = 9;

// Brightness, colour and alpha vary smoothly and in steps, so every rule finds subjects and
// edges, and cells differ from their neighbours.
std::vector<std::uint8_t> testPicture(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            const int a = ((x / 9 + y / 7) % 3 == 0) ? 255 : 90 + (x * 165) / w;
            p[0] = static_cast<std::uint8_t>(((x * 255) / w) * a / 255);
            p[1] = static_cast<std::uint8_t>(((x / 6 + y / 5) % 2 ? 230 : 30) * a / 255);
            p[2] = static_cast<std::uint8_t>((((x + 2 * y) * 41) & 0xff) * a / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    return px;
}

// Green channel bytes above a faint fill: the dots a picture shows.
int dotPixels(const std::vector<std::uint8_t>& px) {
    int n = 0;
    for (std::size_t i = 1; i < px.size(); i += 4) n += px[i] > 40;
    return n;
}

class CloudCellsTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        perPixelBody_ = std::string("#define CLOUD_PER_PIXEL\n") + embeddedShaders::text("composite.frag.glsl");
        ASSERT_TRUE(cells_.setUp(kW, kH));
        ASSERT_TRUE(perPixel_.setUp(kW, kH, perPixelBody_.c_str()));
        perPixel_.setVariantsEnabled(false);
        const std::vector<std::uint8_t> picture = testPicture(kW, kH);
        input_ = testgl::makeTexture(kW, kH, picture);
        // The same picture in the lower-left corner of a larger texture, as some hosts hand it over.
        paddedInput_ = testgl::makeTexture(kW, kH, picture, 128, 128);
        mask_ = testgl::r8Texture(kGridW, kGridH, looktest::rampBytes(kGridW, kGridH, 29));
        bg_ = testgl::r8Texture(kGridW, kGridH, looktest::rampBytes(kGridW, kGridH, 53));
    }
    void TearDown() override {
        for (GLuint* t : {&input_, &paddedInput_, &mask_, &bg_}) looktest::deleteTexture(*t);
        cells_.tearDown();
        perPixel_.tearDown();
        GlTest::TearDown();
    }
    std::string perPixelBody_;
    looktest::CompositeRig cells_;
    looktest::CompositeRig perPixel_;
    GLuint input_ = 0, paddedInput_ = 0, mask_ = 0, bg_ = 0;
};

// One test per detect mode, so that a parallel ctest spreads them.
class CloudCellsDetect : public CloudCellsTest, public ::testing::WithParamInterface<int> {};

TEST_P(CloudCellsDetect, PointCloudFromCellsEqualsEvaluationAtEveryPixel) {
    const bool variants = cells_.pass().variants().started();
    ASSERT_TRUE(testgl::waitForBuilds(cells_.builds())) << "variants not compiled within a minute";
    const int detect = GetParam();
    for (bool padded : {false, true})
        for (float scale : {0.5f, 0.7f, 1.0f, 1.37f}) {
            LookFrame f;
            f.look = kLookPointCloud;
            f.background = kBackLook;
            f.amount = 1.0f;
            f.cloudDensity = 1.0f;
            f.scale = scale;
            f.inputTexture = padded ? paddedInput_ : input_;
            f.maxU = padded ? static_cast<float>(kW) / 128.0f : 1.0f;
            f.maxV = padded ? static_cast<float>(kH) / 128.0f : 1.0f;
            f.bgTexture = bg_;
            f.gateTexture = mask_;
            f.gridWidth = kGridW;
            f.gridHeight = kGridH;
            f.detectMode = detect;
            f.threshold = 0.4f;
            f.lumThreshold = 0.45f;
            f.hue = 0.3f;
            f.elapsedTime = 2.5;
            f.main[0] = 0.4f;
            f.main[1] = 1.0f;
            f.main[2] = 0.45f;
            const std::string what = std::string(padded ? "padded input" : "input") + ", scale " +
                                     std::to_string(scale) + ", detect " + std::to_string(detect);
            const std::vector<std::uint8_t> expected = perPixel_.draw(f);
            ASSERT_GT(dotPixels(expected), kW * kH / 50) << what << ": too few dots to compare";

            cells_.setVariantsEnabled(false);
            EXPECT_LE(looktest::maxDifference(cells_.draw(f), expected), 1) << what << ", general programs";
            if (!variants) continue;
            ASSERT_TRUE(cells_.pass().variants().ready(CompositePass::variantIndex(f))) << what;
            ASSERT_TRUE(cells_.pass().cellVariants().ready(CompositePass::cellVariantIndex(f))) << what;
            cells_.setVariantsEnabled(true);
            EXPECT_LE(looktest::maxDifference(cells_.draw(f), expected), 1) << what << ", variants";
        }
}

INSTANTIATE_TEST_SUITE_P(EveryDetectMode, CloudCellsDetect, ::testing::Range(0, 8));

// The cell target exists only while the point cloud is shown.
TEST_F(CloudCellsTest, CellTargetFollowsTheLook) {
    LookFrame f;
    f.look = kLookPointCloud;
    f.inputTexture = input_;
    f.bgTexture = bg_;
    f.gateTexture = mask_;
    f.gridWidth = kGridW;
    f.gridHeight = kGridH;
    cells_.draw(f);
    EXPECT_NE(cells_.pass().cellTexture(), 0u);
    f.amount = 0.0f;  // the picture is the input alone
    cells_.draw(f);
    EXPECT_EQ(cells_.pass().cellTexture(), 0u);
    f.amount = 1.0f;
    f.look = kLookThermal;
    cells_.draw(f);
    EXPECT_EQ(cells_.pass().cellTexture(), 0u);
}

}  // namespace
