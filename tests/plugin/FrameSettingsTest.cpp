// The frame's parameter resolver: host values in, one plain record per stage out. The cases are
// those where a stage would read a wrong value: clamps of the counts that size work, the look row
// every stage shares, the toggles the vision steps and the HUD both need, and the label words.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "tests/support/SettingsRig.h"

namespace {

using testfx::SettingsRig;

TEST(FrameSettings, VisionDefaultsUnderTheFirstLook) {
    SettingsRig params;
    const VisionSettings s = params.resolve().vision;
    EXPECT_EQ(s.detectMode, 0);
    EXPECT_FLOAT_EQ(s.threshold, 0.45f);
    EXPECT_NEAR(s.minArea, 0.0005 * std::pow(60.0, 0.25), 1e-7);
    EXPECT_FLOAT_EQ(s.separate, 0.35f);
    EXPECT_EQ(s.maxTargets, 16);
    EXPECT_FLOAT_EQ(s.smoothing, 0.6f);
    EXPECT_FLOAT_EQ(s.lostTimeout, 0.5f);
    EXPECT_FLOAT_EQ(s.learnSpeed, 0.45f);
    EXPECT_EQ(s.pointCount, 0);  // "Tracking Fog" shows neither points nor point links
    EXPECT_FLOAT_EQ(s.pointSpacing, 0.5f / std::sqrt(120.0f));
    EXPECT_FLOAT_EQ(s.hue, 0.07f);
    EXPECT_FLOAT_EQ(s.hueRange, 0.07f);
    EXPECT_EQ(s.simulatedCount, 14);
    EXPECT_FLOAT_EQ(s.simulatedSpeed, 0.5f);
}

// The records' own defaults are what the declared defaults resolve to, to the bit: they come from
// the rows and the resolver's formulas, not from numbers worked out by hand.
TEST(FrameSettings, RecordDefaultsAreTheResolvedDefaults) {
    SettingsRig params;
    const FrameSettings& s = params.resolve();
    const VisionSettings vision;
    const std::pair<const char*, float VisionSettings::*> visionFloats[] = {
        {"threshold", &VisionSettings::threshold},       {"minArea", &VisionSettings::minArea},
        {"separate", &VisionSettings::separate},         {"smoothing", &VisionSettings::smoothing},
        {"lostTimeout", &VisionSettings::lostTimeout},   {"learnSpeed", &VisionSettings::learnSpeed},
        {"pointSpacing", &VisionSettings::pointSpacing}, {"hue", &VisionSettings::hue},
        {"hueRange", &VisionSettings::hueRange},         {"simulatedSpeed", &VisionSettings::simulatedSpeed},
    };
    for (const auto& [name, field] : visionFloats) EXPECT_EQ(vision.*field, s.vision.*field) << name;
    const std::pair<const char*, std::int32_t VisionSettings::*> visionInts[] = {
        {"detectMode", &VisionSettings::detectMode},
        {"maxTargets", &VisionSettings::maxTargets},
        {"pointCount", &VisionSettings::pointCount},
        {"simulatedCount", &VisionSettings::simulatedCount},
    };
    for (const auto& [name, field] : visionInts) EXPECT_EQ(vision.*field, s.vision.*field) << name;

    const LookFrame pass;
    EXPECT_EQ(pass.look, s.pass.look);
    EXPECT_EQ(pass.background, s.pass.background);
    const std::pair<const char*, float LookFrame::*> passFloats[] = {
        {"amount", &LookFrame::amount},
        {"threshold", &LookFrame::threshold},
        {"hue", &LookFrame::hue},
        {"cloudDensity", &LookFrame::cloudDensity},
        {"inkLength", &LookFrame::inkLength},
        {"scale", &LookFrame::scale},
        {"flash", &LookFrame::flash},
    };
    for (const auto& [name, field] : passFloats) EXPECT_EQ(pass.*field, s.pass.*field) << name;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(pass.main[c], s.pass.main[c]) << "main " << c;
}

// "Look" is read once: the vision toggles, the composite and the HUD all take the same row, for
// any value a host may send (non-finite values are stored as 0).
TEST(FrameSettings, EveryStageTakesTheSameLookRow) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int row;
    } cases[] = {
        {0.0f, 0}, {3.0f, 3},  {2.5f, 3}, {2.49f, 2}, {-0.5f, 0}, {-3.0f, 0}, {6.6f, 6},
        {7.0f, 6}, {99.0f, 6}, {2e8f, 6}, {-2e8f, 0}, {inf, 0},   {-inf, 0},  {std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        SettingsRig params;
        params.set(ParamId::Look, c.value);
        const FrameSettings& s = params.resolve();
        EXPECT_EQ(s.look, &kLookPresets[c.row]) << c.value;
        EXPECT_EQ(s.pass.look, c.row) << c.value;
        EXPECT_FLOAT_EQ(s.hud.colors.hud.g, kLookPresets[c.row].hudColor.g) << c.value;
        EXPECT_FLOAT_EQ(s.pass.main[1], kLookPresets[c.row].pointColor.g) << c.value;
        EXPECT_EQ(s.hud.glow, kLookPresets[c.row].glow) << c.value;
    }
}

TEST(FrameSettings, FeaturePointsFollowPointsOrPointLinks) {
    SettingsRig params;
    params.set(ParamId::Look, 5.0f);
    EXPECT_EQ(params.resolve().vision.pointCount, 120);  // "Points" Auto under Cyber HUD
    params.set(ParamId::Points, 2.0f);                   // Off; "Point Links" Auto
    params.set(ParamId::Look, 3.0f);
    EXPECT_EQ(params.resolve().vision.pointCount, 120);  // Point Cloud links its points
    params.set(ParamId::Look, 5.0f);
    EXPECT_EQ(params.resolve().vision.pointCount, 0);
    params.set(ParamId::PointLinks, 1.0f);
    params.set(ParamId::Look, 0.0f);
    const FrameSettings& s = params.resolve();
    EXPECT_EQ(s.vision.pointCount, 120);
    EXPECT_FALSE(s.hud.points);  // the HUD draws only the links
    EXPECT_TRUE(s.hud.pointLinks);
}

// A host may send any finite value; the counts that size per-frame work stay in their declared
// ranges instead of reaching the tracker, the point generator and the links as +-1e8.
TEST(FrameSettings, CountsAreClampedToTheirRanges) {
    const struct {
        float value;
        int targets, simulated, points, links;
    } cases[] = {
        {1e30f, 48, 14, 400, 6}, {-1e30f, 1, 1, 4, 1},   {0.0f, 1, 1, 4, 1},          {3.0f, 3, 3, 4, 3},
        {6.5f, 7, 7, 7, 6},      {47.5f, 48, 14, 48, 6}, {std::nanf(""), 1, 1, 4, 1},
    };
    for (const auto& c : cases) {
        SettingsRig params;
        params.set(ParamId::Points, 1.0f);
        for (ParamId id : {ParamId::MaxTargets, ParamId::PointCount, ParamId::LinksPerTarget}) params.set(id, c.value);
        const FrameSettings& s = params.resolve();
        EXPECT_EQ(s.vision.maxTargets, c.targets) << c.value;
        EXPECT_EQ(s.vision.simulatedCount, c.simulated) << c.value;
        EXPECT_EQ(s.vision.pointCount, c.points) << c.value;
        EXPECT_FLOAT_EQ(s.vision.pointSpacing, 0.5f / std::sqrt(static_cast<float>(c.points))) << c.value;
        EXPECT_EQ(s.hud.linksPerTarget, c.links) << c.value;
    }
}

TEST(FrameSettings, DetectThresholdAndHueReachVisionAndThePasses) {
    SettingsRig params;
    params.set(ParamId::Detect, 7.0f);
    params.set(ParamId::Threshold, 0.8f);
    params.set(ParamId::ColorHue, 0.3f);
    params.set(ParamId::MinSize, 0.0f);
    const FrameSettings& s = params.resolve();
    EXPECT_EQ(s.vision.detectMode, 7);
    EXPECT_FLOAT_EQ(s.vision.minArea, 0.0005f);
    EXPECT_FLOAT_EQ(s.vision.threshold, 0.8f);
    EXPECT_FLOAT_EQ(s.pass.threshold, 0.8f);
    EXPECT_FLOAT_EQ(s.vision.hue, 0.3f);
    EXPECT_FLOAT_EQ(s.pass.hue, 0.3f);
}

// Every plain number, option and switch reaches the record of the stage that uses it: a host
// value a resolver line forgets (or reads from a neighbouring row) would leave its parameter
// without effect. Each value differs from the default and from its neighbours' values.
TEST(FrameSettings, EveryNumberOptionAndSwitchReachesItsStage) {
    const struct {
        ParamId id;
        float value;
        float (*read)(const FrameSettings&);
        float expected;
    } cases[] = {
        {ParamId::LookAmount, 0.35f, [](const FrameSettings& s) { return s.pass.amount; }, 0.35f},
        {ParamId::Background, 4.0f, [](const FrameSettings& s) { return float(s.pass.background); }, 4.0f},
        {ParamId::CloudDensity, 0.15f, [](const FrameSettings& s) { return s.pass.cloudDensity; }, 0.15f},
        {ParamId::InkLength, 0.85f, [](const FrameSettings& s) { return s.pass.inkLength; }, 0.85f},
        {ParamId::Separate, 0.9f, [](const FrameSettings& s) { return s.vision.separate; }, 0.9f},
        {ParamId::Smoothing, 0.1f, [](const FrameSettings& s) { return s.vision.smoothing; }, 0.1f},
        {ParamId::LearnSpeed, 0.75f, [](const FrameSettings& s) { return s.vision.learnSpeed; }, 0.75f},
        {ParamId::LineWidth, 3.5f, [](const FrameSettings& s) { return s.hud.lineWidthPx; }, 3.5f},  // scale 1
        {ParamId::BoxPadding, -0.15f, [](const FrameSettings& s) { return s.hud.boxPadding; }, -0.15f},
        {ParamId::LabelMode, 4.0f, [](const FrameSettings& s) { return float(s.hud.labelMode); }, 4.0f},
        {ParamId::LabelSize, 2.25f, [](const FrameSettings& s) { return s.hud.labelSize; }, 2.25f},
        {ParamId::LinkMode, 3.0f, [](const FrameSettings& s) { return float(s.hud.linkMode); }, 3.0f},
        {ParamId::MaxDistance, 0.2f, [](const FrameSettings& s) { return s.hud.maxDistance; }, 0.2f},
        {ParamId::LinkOpacity, 0.3f, [](const FrameSettings& s) { return s.hud.linkOpacity; }, 0.3f},
        {ParamId::DataPulses, 0.0f, [](const FrameSettings& s) { return float(s.hud.dataPulses); }, 0.0f},
        {ParamId::PointSize, 6.5f, [](const FrameSettings& s) { return s.hud.pointSize; }, 6.5f},
        {ParamId::PointLinkDistance, 0.25f, [](const FrameSettings& s) { return s.hud.pointLinkDistance; }, 0.25f},
        {ParamId::Glitch, 0.65f, [](const FrameSettings& s) { return s.hud.glitch; }, 0.65f},
        {ParamId::LockOnAnimation, 0.0f, [](const FrameSettings& s) { return float(s.hud.lockOn); }, 0.0f},
        {ParamId::OverlayOpacity, 0.55f, [](const FrameSettings& s) { return s.hud.opacity; }, 0.55f},
    };
    for (const auto& c : cases) {
        SettingsRig params;
        const float before = c.read(params.resolve());
        ASSERT_NE(before, c.expected) << paramRow(c.id).name << ": pick a value other than the default";
        params.set(c.id, c.value);
        EXPECT_FLOAT_EQ(c.read(params.resolve()), c.expected) << paramRow(c.id).name;
    }
}

TEST(FrameSettings, CustomMainColorReachesTheComposite) {
    SettingsRig params;
    params.set(ParamId::Look, 2.0f);
    params.set(ParamId::MainColor, 0.25f, 2);
    EXPECT_FLOAT_EQ(params.resolve().pass.main[2], kLookPresets[2].pointColor.b);  // "Colors" is "Look"
    params.set(ParamId::Colors, 1.0f);
    EXPECT_FLOAT_EQ(params.resolve().pass.main[2], 0.25f);
}

TEST(FrameSettings, BeatFlashOnlyWhileTheBarPhaseMoves) {
    SettingsRig params;
    params.clock.beatPhase = 0.25f;
    EXPECT_EQ(params.resolve().hud.flash, 0.0f);
    params.clock.beatMoving = true;
    const FrameSettings& s = params.resolve();
    EXPECT_FLOAT_EQ(s.hud.flash, std::exp(-1.5f));
    EXPECT_FLOAT_EQ(s.pass.flash, s.hud.flash);
    params.set(ParamId::FlashOnBeat, 0.0f);
    EXPECT_EQ(params.resolve().pass.flash, 0.0f);
}

// The words are parsed again whenever the text changes, and only then kept.
TEST(FrameSettings, LabelWordsFollowLabelText) {
    SettingsRig params;
    const std::vector<std::u32string>* words = params.resolve().hud.labelWords;
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(words->size(), 3u);  // "PERSON, TARGET, SUBJECT"
    EXPECT_EQ((*words)[1], U"TARGET");
    params.setText(ParamId::LabelText, "ALPHA, BRAVO");
    words = params.resolve().hud.labelWords;
    ASSERT_EQ(words->size(), 2u);
    EXPECT_EQ((*words)[0], U"ALPHA");
    params.setText(ParamId::LabelText, "");
    EXPECT_TRUE(params.resolve().hud.labelWords->empty());
    params.setText(ParamId::LabelText, "ALPHA, BRAVO");  // the same text as two frames ago
    EXPECT_EQ(params.resolve().hud.labelWords->size(), 2u);
}

}  // namespace
