// The CPU detection mask and the composite's per-pixel subject rule must call the same places
// subject. One synthetic picture per detect mode, made of flat blocks of 5 x 5 analysis cells,
// goes through the analysis pass and DetectionMask on one side and through the composite on the
// other; at every block's centre cell the two must agree. The block values sit just either side
// of the rule's level (where the rule has one on both sides), so a level or a code that changes
// on one side alone turns some centre over.
//
// The composite shows the subject through "Ink Trails" without ink: paper where the subject
// value is below one half, ink above. The mask texture is fully set, so the shader's own rule
// decides alone (its gate is the CPU mask in the effect).
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "looks/CompositePass.h"
#include "core/LookTable.h"
#include "tests/looks/LooksGL.h"
#include "tests/support/GlTestFixture.h"
#include "tests/vision/VisionGl.h"
#include "vision/AnalysisPass.h"
#include "vision/DetectionMask.h"
#include "vision/DetectionRules.h"
#include "vision/VisionSettings.h"

namespace {

constexpr int kCellPx = 4;
constexpr int kW = 640;  // 160 x 20 cells of 4 x 4 pixels
constexpr int kH = 80;
constexpr int kBlockCells = 5;

std::uint8_t byteOf(float v) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
}

// A flat block, or with `split` a left and a right half whose boundary runs through the
// middle of the centre cell. Colours are straight RGB in 0..1 with an alpha.
struct Block {
    float r, g, b, a;
    bool split = false;
    float rightGrey = 0.0f;
};

Block grey(float level, float alpha = 1.0f) { return {level, level, level, alpha}; }
Block edge(float left, float right) { return {left, left, left, 1.0f, true, right}; }

struct Case {
    const char* what;
    int mode;
    float threshold;
    std::vector<Block> blocks;
    std::uint8_t background = 128;
    float hue = 0.07f;
};

// Values just either side of a level, and far from it.
std::vector<Block> greysAround(float level, float near, float alpha = 1.0f) {
    return {grey(level - near, alpha), grey(level + near, alpha), grey(level - 0.3f, alpha), grey(level + 0.3f, alpha)};
}

std::vector<Case> cases() {
    using namespace detection;
    std::vector<Case> all;
    for (float d : {0.2f, 0.45f, 0.8f}) {
        // Motion: luminance differences to the background at 0.8 and 1.1 of the level (the
        // shader's soft band puts its midpoint a little below the level), and far either side.
        const float bg = 128.0f / 255.0f;
        std::vector<Block> motion;
        for (float f : {0.8f, 1.1f, 0.3f, 2.0f})
            for (float sign : {-1.0f, 1.0f}) motion.push_back(grey(bg + sign * f * kMotion.at(d) / kMotionGain));
        all.push_back({"Motion", kDetectMotion, d, motion});
        all.push_back({"Bright", kDetectBright, d, greysAround(d, 0.03f)});
        std::vector<Block> dark = greysAround(kDark.at(d), 0.03f);
        dark.push_back(grey(0.0f, kOpaqueAlpha - 0.05f));
        dark.push_back(grey(0.0f, kOpaqueAlpha + 0.05f));
        all.push_back({"Dark", kDetectDark, d, dark});
        std::vector<Block> alpha;
        for (float a : {kAlpha.at(d) - 0.025f, kAlpha.at(d) + 0.025f, kAlpha.at(d) - 0.3f, kAlpha.at(d) + 0.3f})
            alpha.push_back(grey(0.6f, a));
        all.push_back({"Alpha", kDetectAlpha, d, alpha});
        // Color: the hue itself, a hue far off, and no saturation; the score has no level on the
        // shader side, so only clear cases can agree.
        Case color{"Color", kDetectColor, d, {{0, 1, 0, 1}, {1, 0, 0, 1}, grey(0.5f), {0, 0.9f, 0, 1}}};
        color.hue = 1.0f / 3.0f;
        all.push_back(color);
        // Edges: flat blocks, and a sharp step through the centre cell.
        all.push_back({"Edges", kDetectEdges, d, {grey(0.2f), edge(0.1f, 0.9f), grey(0.8f), edge(0.8f, 0.1f)}});
    }
    return all;
}

class SubjectAgreementTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(analysis_.init());
        analysis_.setGridFor(kW, kH);
        ASSERT_TRUE(analysis_.ensureTarget());
        ASSERT_EQ(analysis_.gridWidth(), kW / kCellPx);
        ASSERT_EQ(analysis_.gridHeight(), kH / kCellPx);
        ASSERT_TRUE(rig_.setUp(kW, kH));
        rig_.setVariantsEnabled(false);
        mask_ = testgl::flatR8Texture(gw(), gh(), 255);
    }
    void TearDown() override {
        looktest::deleteTexture(mask_);
        rig_.tearDown();
        analysis_.release();
        GlTest::TearDown();
    }
    int gw() const { return analysis_.gridWidth(); }
    int gh() const { return analysis_.gridHeight(); }
    int blocksAcross() const { return gw() / kBlockCells; }
    int blockCount() const { return blocksAcross() * (gh() / kBlockCells); }

    // The case's blocks repeated over the whole grid, rows top-down.
    Picture picture(const Case& c) const {
        Picture p(kW, kH);
        const int blockPx = kBlockCells * kCellPx;
        for (int i = 0; i < blockCount(); ++i) {
            const Block& b = c.blocks[static_cast<std::size_t>(i) % c.blocks.size()];
            const int x0 = (i % blocksAcross()) * blockPx;
            const int y0 = (i / blocksAcross()) * blockPx;
            const std::uint8_t alpha = byteOf(b.a);
            p.fillRect(x0, y0, x0 + blockPx - 1, y0 + blockPx - 1, byteOf(b.r * b.a), byteOf(b.g * b.a),
                       byteOf(b.b * b.a), alpha);
            if (b.split) {
                const std::uint8_t v = byteOf(b.rightGrey);
                p.fillRect(x0 + blockPx / 2, y0, x0 + blockPx - 1, y0 + blockPx - 1, v, v, v, 255);
            }
        }
        return p;
    }

    AnalysisPass analysis_;
    looktest::CompositeRig rig_;
    GLuint mask_ = 0;
};

TEST_F(SubjectAgreementTest, CpuMaskAndShaderSubjectAgreeAtCellCentres) {
    for (const Case& c : cases()) {
        const std::string what = std::string(c.what) + " at threshold " + std::to_string(c.threshold);
        const Picture pic = picture(c);
        const GLuint input = pic.makeTexture();

        AnalysisParams params;
        params.colorMode = c.mode == kDetectColor;
        params.hue = c.hue;
        params.hueRange = kHueTolerance;
        bool arrived = false;
        for (int frame = 0; frame < 8 && !arrived; ++frame) {
            arrived = analysis_.run(input, params);
            glFlush();
        }
        ASSERT_TRUE(arrived) << what;
        const std::vector<std::uint8_t> background(static_cast<std::size_t>(gw() * gh()), c.background);
        DetectionMask mask;
        mask.build(analysis_.cellData().data(), background.data(), gw(), gh(), c.mode, c.threshold);
        ASSERT_EQ(mask.activeMode(), c.mode) << what;

        GLuint bg = testgl::flatR8Texture(gw(), gh(), c.background);
        LookFrame f;
        f.inputTexture = input;
        f.bgTexture = bg;
        f.gateTexture = mask_;
        f.gridWidth = gw();
        f.gridHeight = gh();
        f.look = kLookInkTrails;
        f.background = kBackLook;
        f.amount = 1.0f;
        f.detectMode = mask.activeMode();
        f.threshold = c.threshold;
        f.lumThreshold = mask.activeThreshold();
        f.hue = c.hue;
        const std::vector<std::uint8_t> px = rig_.draw(f);

        int subjects = 0;
        std::set<std::string> disagreements;
        for (int i = 0; i < blockCount(); ++i) {
            const int cx = (i % blocksAcross()) * kBlockCells + kBlockCells / 2;
            const int cy = (i / blocksAcross()) * kBlockCells + kBlockCells / 2;
            const bool cpu = mask.mask()[static_cast<std::size_t>(cy * gw() + cx)] != 0;
            // Ink is near black, paper near white.
            const bool gpu =
                testgl::pixelTopDown(px, kW, kH, cx * kCellPx + kCellPx / 2, cy * kCellPx + kCellPx / 2).r < 128;
            subjects += cpu;
            if (cpu != gpu)
                disagreements.insert("block value " + std::to_string(i % static_cast<int>(c.blocks.size())) +
                                     (cpu ? " is subject on the CPU only" : " is subject in the shader only"));
        }
        for (const std::string& d : disagreements) ADD_FAILURE() << what << ": " << d;
        // Each case shows both outcomes, so neither side can pass by marking nothing.
        EXPECT_GT(subjects, 0) << what;
        EXPECT_LT(subjects, blockCount()) << what;
        looktest::deleteTexture(bg);
        GLuint done = input;
        looktest::deleteTexture(done);
    }
}

}  // namespace
