// The studio's actions without a window: what opening, keys, taps, presets and closing do to the
// state the panels show. The effect is the built one's parameter list behind a recording port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <thread>
#include <unistd.h>

#include "tests/support/BuiltPlugin.h"
#include "tools/render/ChildProcess.h"
#include "tools/render/PresetFile.h"
#include "tools/render/ParamValues.h"
#include "tools/studio/StudioActions.h"

namespace {

using studio::KeyPress;
using studio::SourceKind;
using studio::StudioActions;
using studio::StudioState;

// Runs StudioActions without a window and checks the StudioState it leaves behind. RecordingEffect
// takes the place of the live effect: it holds a real parameter model built from the plugin's
// list, counts the values sent and hands out a small picture. Tests call an action or pass a key
// press, then read the state, the model or a written file. The fixture makes one short clip and
// one folder for the whole suite, while state, effect and actions are new for each test.
class RecordingEffect : public studio::EffectPort {
public:
    RecordingEffect() : model_(studio::ParamModel::fromParams(builtplugin::host().describeParams())) {}
    bool loaded() const override { return true; }
    bool hasInstance() const override { return true; }
    studio::ParamModel& model() override { return model_; }
    std::string modulePath() const override { return {}; }
    void send(const std::vector<studio::ParamValue>& changes) override { sent += changes.size(); }
    void uploadInput(render::RgbaImage) override {}
    void dropInput() override {}
    bool readOutput(render::RgbaImage& image) override {
        image.resize(4, 4);
        return true;
    }
    std::size_t sent = 0;

private:
    studio::ParamModel model_;
};

// The folder outlives the single test, so files written by the tests stay until the suite ends.
// Tests must use different file names to stay independent of each other.
class StudioActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char dir[] = "/tmp/studio-actions-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        int status = 0;
        // Five frames at 10 frames a second make a clip of half a second, enough to be opened as a
        // video.
        render::captureOutput({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
                               "-frames:v", "5", "-pix_fmt", "yuv420p", file("clip.mp4")},
                              status);
        ASSERT_EQ(status, 0) << "ffmpeg could not make the test clip";
    }
    static void TearDownTestSuite() {
        int status = 0;
        render::captureOutput({"rm", "-rf", dir_}, status);
    }
    static std::string file(const std::string& name) { return dir_ + "/" + name; }

    void SetUp() override { ASSERT_TRUE(builtplugin::host().loaded()) << builtplugin::host().error(); }

    // Gives the label currently chosen for Look, or an empty string if the effect has no such
    // parameter.
    std::string look() {
        const studio::Control* c = effect_.model().find("Look");
        return c ? effect_.model().optionLabel(*c) : std::string();
    }

    static std::string dir_;
    StudioState state_;
    RecordingEffect effect_;
    studio::StudioOptions options_;
    // Must stay the last member. It is built from the three above, and members are constructed in
    // order of declaration and destroyed in reverse, so they exist for as long as it does.
    StudioActions actions_{state_, effect_, options_};
};

std::string StudioActionsTest::dir_;

TEST_F(StudioActionsTest, AnErrorGoesWhenTheSameKindOfActionSucceeds) {
    using Step = std::function<void(StudioActions&)>;
    const Step openMissing = [](StudioActions& a) { a.openPath(file("missing.mp4")); };
    const Step openClip = [](StudioActions& a) { a.openPath(file("clip.mp4")); };
    const Step loadMissing = [](StudioActions& a) { a.loadPreset(file("missing.json"), 0.0); };
    const Step savePreset = [](StudioActions& a) { a.savePreset(file("saved.json")); };
    struct Case {
        const char* name;
        Step fail, succeed;
        bool errorStays;
    };
    // Errors belong to a kind of action: loading and saving presets are one kind, opening a source
    // is another. A success clears the banner only if the error came from its own kind, so a
    // failed load remains visible after a clip opens.
    const Case cases[] = {
        {"open after a failed open", openMissing, openClip, false},
        {"save after a failed load", loadMissing, savePreset, false},
        {"open after a failed load", loadMissing, openClip, true},
        {"save after a failed open", openMissing, savePreset, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own state, as a banner left by the case before would distort the
        // result.
        StudioState state;
        RecordingEffect effect;
        StudioActions actions(state, effect, options_);
        c.fail(actions);
        ASSERT_TRUE(state.bannerIsError);
        const std::string error = state.banner;
        c.succeed(actions);
        EXPECT_EQ(state.bannerIsError, c.errorStays) << state.banner;
        // The flag alone is not enough: an error that stays must also keep its text, and one that
        // goes must not leave the text behind.
        EXPECT_EQ(state.banner == error, c.errorStays) << state.banner;
    }
}

TEST_F(StudioActionsTest, APathTypedWithNoneTickedIsOpened) {
    actions_.openSource(studio::SourceRequest{});
    ASSERT_EQ(state_.sourceChoice, SourceKind::None);
    state_.sourceField = file("clip.mp4");
    // Reports the edit of the field, which moves the choice away from None. Setting the field
    // alone does not, as the second half shows: there the same path is present and None still
    // wins.
    actions_.sourcePathTyped();
    actions_.openFromPanel();
    EXPECT_TRUE(state_.source.open);
    EXPECT_EQ(state_.source.kind, SourceKind::VideoFile);
    EXPECT_EQ(state_.sourceChoice, SourceKind::VideoFile);
    // Ticking "None" and pressing Open, with the path still in the field, runs without input.
    state_.sourceChoice = SourceKind::None;
    actions_.openFromPanel();
    EXPECT_EQ(state_.source.kind, SourceKind::None);
}

TEST_F(StudioActionsTest, NoShortcutFiresWhileATextFieldHasTheKeyboard) {
    // Joins what the shortcuts can change into one string: playback, the Look label, the
    // fullscreen request, the shot number and the tap count. A shortcut acting on anything else
    // needs its own piece here to be noticed.
    auto snapshot = [this] {
        return std::to_string(state_.clock.playing()) + look() + std::to_string(state_.wantFullscreenToggle) +
               std::to_string(state_.shotNumber) + std::to_string(state_.beat.tapsInSeries());
    };
    for (int key : std::initializer_list<int>{' ', '1', '3', '7', 'F', 'S', 'T', studio::kKeyEscape}) {
        SCOPED_TRACE(key);
        const std::string before = snapshot();
        // The last argument says that a text field has the keyboard. The key press itself holds
        // the key, whether Ctrl is down, and its time.
        actions_.handleKey(KeyPress{key, false, 1.0}, true);
        EXPECT_EQ(snapshot(), before);
    }
    // Without a text field in charge they act.
    for (int key : {' ', '3', 'F', 'T'}) {
        SCOPED_TRACE(key);
        const std::string before = snapshot();
        actions_.handleKey(KeyPress{key, false, 1.0}, false);
        EXPECT_NE(snapshot(), before);
    }
    // Ctrl+Q quits from anywhere.
    actions_.handleKey(KeyPress{'Q', true, 1.0}, true);
    EXPECT_TRUE(state_.wantClose);
}

TEST_F(StudioActionsTest, TapsCountAtTheirKeyPressNotWhenTheyAreHandled) {
    // Eight taps at 120 BPM reach the actions late and together, as after a slow frame.
    for (int i = 0; i < 8; ++i) actions_.handleKey(KeyPress{'T', false, 10.0 + 0.5 * i}, false);
    // The presses are 0.5 s apart, and 60 / 0.5 = 120. Using the time of handling instead would
    // see gaps near zero and a far higher tempo.
    EXPECT_NEAR(state_.beat.bpm(), 120.0, 1e-9);
}

TEST_F(StudioActionsTest, TheTempoIsSavedWithThePresetForTheStudioAndTheRenderTool) {
    // Gaps of 0.487 s give 60 / 0.487, about 123.2 BPM, a value with no short decimal form, so
    // rounding in the file would show.
    for (int i = 0; i < 5; ++i) actions_.tap(3.0 + 0.487 * i);
    const double tapped = state_.beat.bpm();
    ASSERT_GT(tapped, 123.0);
    actions_.savePreset(file("tempo.json"));
    ASSERT_FALSE(state_.bannerIsError) << state_.banner;

    StudioState other;
    // The beat is switched off first, so loading the preset has to turn it on as well as set the
    // tempo.
    other.beat.setEnabled(false);
    RecordingEffect effect;
    StudioActions reader(other, effect, options_);
    reader.loadPreset(file("tempo.json"), 0.0);
    EXPECT_FALSE(other.bannerIsError) << other.banner;
    EXPECT_TRUE(other.beat.enabled());
    EXPECT_EQ(other.beat.bpm(), tapped);

    render::RenderOptions o;
    o.presetPath = file("tempo.json");
    o.inputKind = render::InputKind::Video;
    std::vector<render::ParamValue> values;
    std::string error;
    double bpm = 0.0;
    // The tempo comes back through the optional last pointer, apart from the parameter values, and
    // must equal the tapped one exactly.
    ASSERT_TRUE(render::collectParamValues(o, effect_.model().catalog(), values, error, &bpm)) << error;
    EXPECT_EQ(bpm, tapped);

    // "No beat": no tempo in the preset.
    state_.beat.setEnabled(false);
    actions_.savePreset(file("no-beat.json"));
    const render::PresetResult saved = render::readPreset(file("no-beat.json"));
    ASSERT_TRUE(saved.ok);
    for (const auto& line : saved.assignments) EXPECT_NE(line.first, render::kPresetTempoKey);
}

TEST_F(StudioActionsTest, ClosingDuringARenderAsksFirst) {
    // With no render running, closing is allowed at once and no question is asked.
    EXPECT_TRUE(actions_.requestClose());
    // Without a source the render tool draws 150 frames of simulated targets: long enough to ask.
    state_.renderField = file("render.mp4");
    actions_.startRender();
    ASSERT_EQ(actions_.render().state(), studio::RenderTask::State::Running) << actions_.render().message();

    EXPECT_FALSE(actions_.requestClose());
    EXPECT_TRUE(state_.askingToClose);
    // Answering no only withdraws the question. The render goes on, which is why the next request
    // has to ask again.
    actions_.answerClose(false);
    EXPECT_FALSE(state_.askingToClose);
    EXPECT_FALSE(state_.wantClose);

    EXPECT_FALSE(actions_.requestClose());
    actions_.answerClose(true);
    EXPECT_TRUE(state_.wantClose);
    // Cancelling is not immediate: wantClose is already set while the task may still be running.
    // The loop waits at most 600 times 100 ms, one minute, and ends as soon as the state changes.
    for (int i = 0; i < 600 && actions_.render().state() == studio::RenderTask::State::Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(actions_.render().state(), studio::RenderTask::State::Cancelled) << actions_.render().message();
}

}  // namespace
