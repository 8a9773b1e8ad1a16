// The studio's actions with controllers: learning through the actions, mapped keys before the
// shortcuts, controller messages reaching the effect, and mappings saved and loaded with presets.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "tests/studio/MadeUpParams.h"
#include "tools/studio/StudioActions.h"

namespace {

using namespace studio;

// The effect as the actions see it, without GL: a parameter model and the changes sent.
class FakeEffect : public EffectPort {
public:
    FakeEffect() {
        model_ =
            ParamModel::fromParams({studiotest::madeUpParam(0, "Look", FF_TYPE_OPTION, {"Fog", "Night", "Heat", "Ink"}),
                                    studiotest::madeUpParam(1, "Glitch", FF_TYPE_STANDARD)});
    }
    bool loaded() const override { return true; }
    bool hasInstance() const override { return false; }
    ParamModel& model() override { return model_; }
    std::string modulePath() const override { return {}; }
    void send(const std::vector<ParamValue>& changes) override {
        sent.insert(sent.end(), changes.begin(), changes.end());
    }
    void uploadInput(render::RgbaImage) override {}
    void dropInput() override {}
    bool readOutput(render::RgbaImage&) override { return false; }

    std::vector<ParamValue> sent;

private:
    ParamModel model_;
};

class StudioControlActions : public ::testing::Test {
protected:
    float look() { return effect.model().value(0); }
    float glitch() { return effect.model().value(1); }
    void press(int key) { actions.handleKey(KeyPress{key, false}, false); }

    StudioState state;
    FakeEffect effect;
    StudioOptions options;
    StudioActions actions{state, effect, options};
};

TEST_F(StudioControlActions, AMappedKeyComesBeforeItsShortcut) {
    press('3');
    ASSERT_EQ(look(), 2.0f) << "the shortcut picks the third look";
    actions.learn(*effect.model().find("Look"));
    press('3');  // learned, not a look change
    EXPECT_EQ(look(), 2.0f);
    ASSERT_NE(state.controls.find("Look"), nullptr);
    press('3');  // now steps the option
    EXPECT_EQ(look(), 3.0f);
    press('1');  // other shortcuts still work
    EXPECT_EQ(look(), 0.0f);

    // Escape while learning cancels and does nothing else.
    state.fullscreen = true;
    actions.learn(*effect.model().find("Glitch"));
    press(kKeyEscape);
    EXPECT_TRUE(state.controls.armed().empty());
    EXPECT_FALSE(state.wantFullscreenToggle);
    press(kKeyEscape);
    EXPECT_TRUE(state.wantFullscreenToggle);
}

TEST_F(StudioControlActions, ControllerMessagesReachTheEffect) {
    actions.learn(*effect.model().find("Glitch"));
    actions.controlMessage({control::Source::cc(1, 7), control::Action::Position, 0.0});
    effect.sent.clear();
    actions.controlMessage({control::Source::cc(1, 7), control::Action::Position, 0.5});
    EXPECT_EQ(glitch(), 0.5f);
    ASSERT_EQ(effect.sent.size(), 1u);
    EXPECT_EQ(effect.sent[0].index, 1u);
    EXPECT_EQ(effect.sent[0].value, 0.5f);
    EXPECT_NE(state.log.back().find("CC 7 ch 1"), std::string::npos) << state.log.back();
}

TEST_F(StudioControlActions, PresetsSaveAndLoadTheMappings) {
    char dir[] = "/tmp/studio-control-actions-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/p.json";
    actions.learn(*effect.model().find("Glitch"));
    actions.controlMessage({control::Source::osc("/g"), control::Action::Position, 0.0});
    actions.savePreset(path);
    state.controls.clear();

    actions.loadPreset(path, 0.0);
    EXPECT_FALSE(state.bannerIsError) << state.banner;
    ASSERT_NE(state.controls.find("Glitch"), nullptr);
    EXPECT_EQ(state.controls.find("Glitch")->source, control::Source::osc("/g"));

    // A bad entry is reported like a bad parameter line; the good ones load.
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"({"Glitch": 0.25, "controls": [{"param": "Look", "key": 75}, {"param": "Gone", "key": 76}]})", f);
    std::fclose(f);
    actions.loadPreset(path, 0.0);
    EXPECT_TRUE(state.bannerIsError);
    EXPECT_EQ(glitch(), 0.25f);
    EXPECT_EQ(state.controls.mappings().size(), 1u);
    EXPECT_NE(state.controls.find("Look"), nullptr);
    std::remove(path.c_str());
    ::rmdir(dir);
}

}  // namespace
