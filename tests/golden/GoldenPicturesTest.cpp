// Pictures of the whole effect (tests/support/EffectRig.h) compared with references
// (GoldenImage.h): every look with the "Look" and "Look Keep Alpha" backgrounds, the plain
// backgrounds under the HUD, every look at "Look Amount" 0.5, the beat flash at a known phase,
// and the full HUD over every look (the gallery pictures in docs/gallery). Regenerate all of
// them with
//   SENTRYLUME_UPDATE_GOLDENS=1 build/tests/test_golden
// and look at the changed pictures before committing them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "tests/support/EffectOptions.h"
#include "tests/support/EffectRig.h"
#include "tests/support/GoldenImage.h"

namespace {

using testrig::Hole;
using testrig::Scene;

// "Cyber HUD" -> "cyber-hud".
std::string stem(const std::string& label) {
    std::string s;
    for (char c : label) s += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A floor with a hue ramp across and a brightness ramp down, so every palette shows its range.
void rampFloor(int x, int y, int width, int height, std::uint8_t rgb[3]) {
    rgb[0] = static_cast<std::uint8_t>(10 + 40 * x / width);
    rgb[1] = static_cast<std::uint8_t>(12 + 30 * y / height);
    rgb[2] = static_cast<std::uint8_t>(44 - 24 * x / width);
}

// A warm and a pale subject moving towards each other over a small picture; with `hole`, a
// transparent band across the top for the backgrounds that keep the input's alpha.
Scene lookScene(bool hole) {
    return Scene(256, 144, &rampFloor,
                 {{20, 40, 1.5f, 0.3f, 34, 46, 235, 190, 150}, {200, 70, -1.2f, -0.2f, 40, 30, 200, 230, 245}},
                 hole ? Hole{0, 0, 256, 24} : Hole{0, 0, 0, 0});
}

// The gallery's scene: four subjects of different shapes entering a dark floor from its edges.
Scene galleryScene() {
    return Scene(480, 270, &testrig::darkFloor,
                 {{-40, 120, 2.0f, 0.0f, 40, 70, 240, 230, 220},
                  {480, 40, -1.6f, 0.2f, 80, 40, 220, 200, 120},
                  {250, 270, 0.5f, -1.5f, 45, 45, 200, 235, 250},
                  {520, 172, -2.2f, 0.0f, 30, 60, 250, 210, 200}});
}

struct Case {
    std::string name;  // reference file, relative to the source root, without ".png"
    int look;
    const char* background;
    float amount;
    bool hud;           // every HUD element "On" (else every one "Off")
    float barPhase;     // < 0: the host sends no beat
    bool gallery;       // the gallery scene and frame count
    bool hole = false;  // the input has a transparent band; detection is then "Motion" (not "Auto",
                        // which would key on the alpha)
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (int look = 0; look < testfx::kLookCount; ++look) {
        const std::string l = stem(testfx::kLookNames[look]);
        all.push_back({"tests/golden/images/look-" + l, look, "Look", 1.0f, false, -1.0f, false});
        all.push_back({"tests/golden/images/look-" + l + "-keep-alpha", look, "Look Keep Alpha", 1.0f, false, -1.0f,
                       false, true});
        if (look != 6)  // "Original" is the input at any amount
            all.push_back({"tests/golden/images/amount-half-" + l, look, "Look", 0.5f, false, -1.0f, false});
        all.push_back({"docs/gallery/" + std::to_string(look) + "-" + l, look, "Look", 1.0f, true, -1.0f, true});
    }
    // The plain backgrounds do not depend on the look: once each, under the full HUD.
    for (const char* background : {"Original", "Black", "White", "Transparent"})
        all.push_back(
            {"tests/golden/images/background-" + stem(background), 5, background, 1.0f, true, -1.0f, false, true});
    // A bar phase of 0.25 puts the frame on a quarter change: the flash is at its peak.
    for (int look : {1, 2, 5})
        all.push_back({"tests/golden/images/beat-flash-" + stem(testfx::kLookNames[look]), look, "Look", 1.0f,
                       look == 5, 0.25f, false});
    return all;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// One frame made repeatable for picture comparisons: before it the host waits for the glyph
// worker (a glyph first asked for in one frame is in the atlas for the next, however busy the
// machine is), after it for the GPU (the vision readback queued in one frame is always ready in
// the next). False when the frame failed or the worker did not settle.
bool settledStep(testrig::EffectRun& run, const Scene& scene) {
    if (!run.settleGlyphs()) return false;
    const FFUInt32 result = run.step(scene.picture());
    glFinish();
    return result == FF_SUCCESS;
}

class GoldenPictures : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenPictures, MatchTheReference) {
    const Case& c = GetParam();
    ASSERT_NE(testgl::sharedContext(), nullptr);
    ASSERT_TRUE(testrig::host().loaded()) << testrig::host().error();
    Scene scene = c.gallery ? galleryScene() : lookScene(c.hole);
    testrig::EffectRun run(scene.width(), scene.height());
    ASSERT_TRUE(run.ready());
    ASSERT_TRUE(run.look(c.look));
    ASSERT_TRUE(run.option("Background", c.background));
    ASSERT_TRUE(run.value("Look Amount", c.amount));
    ASSERT_TRUE(run.allToggles(c.hud ? "On" : "Off"));
    if (c.hole) {
        ASSERT_TRUE(run.option("Detect", "Motion"));
    }
    const int frames = c.gallery ? 100 : 30;
    for (int f = 0; f < frames; ++f) {
        // The phase lands on the quarter change with the last frame and sits mid-beat before.
        if (c.barPhase >= 0.0f) run.beat(120.0f, f + 1 == frames ? c.barPhase : c.barPhase - 0.125f);
        scene.paint(f);
        ASSERT_TRUE(settledStep(run, scene)) << "frame " << f;
    }
    EXPECT_TRUE(golden::matchesReference(c.name, run.width(), run.height(), run.read()));
}

INSTANTIATE_TEST_SUITE_P(Effect, GoldenPictures, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             const std::string& file = info.param.name;
                             for (char ch : file.substr(file.rfind('/') + 1))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
