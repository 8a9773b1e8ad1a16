// Controller mappings without any controller: messages made up in the test go through the mapping
// table and the learn state machine into a small made-up parameter set, and mappings travel in
// preset files that the render tool still reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

#include "tests/studio/MadeUpParams.h"
#include "tools/render/PresetFile.h"
#include "tools/render/ParamValues.h"
#include "tools/studio/ParamModel.h"
#include "tools/studio/control/ControlMap.h"

namespace {

using studio::ParamModel;
using studio::control::Action;
using studio::control::ControlMap;
using studio::control::Message;
using studio::control::Outcome;
using studio::control::Source;
using What = Outcome::What;

// Puts a range on a made-up parameter and sets its default to the bottom of that range. Tests rely
// on this when they expect Glitch to read 0 before any message has moved it.
ffglhost::ParamDesc meta(int index, const std::string& name, FFUInt32 type, float min = 0.0f, float max = 1.0f,
                         const std::vector<std::string>& labels = {}) {
    ffglhost::ParamDesc m = studiotest::madeUpParam(index, name, type, labels);
    m.minValue = min;
    m.maxValue = max;
    m.defaultValue = min;
    return m;
}

// One parameter of each kind the mapping treats differently. The red, green and blue entries are
// looked up together as the single control "Main Color". Indices follow the list order, and the
// preset test counts on Glitch being 0.
ParamModel makeModel() {
    return ParamModel::fromParams({
        meta(0, "Glitch", FF_TYPE_STANDARD),
        meta(1, "Count", FF_TYPE_INTEGER, 1.0f, 9.0f),
        meta(2, "Trails", FF_TYPE_BOOLEAN),
        meta(3, "Look", FF_TYPE_OPTION, 0.0f, 3.0f, {"Fog", "Night", "Heat", "Ink"}),
        meta(4, "Flash", FF_TYPE_EVENT),
        meta(5, "Main Color", FF_TYPE_RED),
        meta(6, "Main Color_green", FF_TYPE_GREEN),
        meta(7, "Main Color_blue", FF_TYPE_BLUE),
        meta(8, "Label Text", FF_TYPE_TEXT),
    });
}

Message position(Source s, double v) { return {std::move(s), Action::Position, v}; }
Message units(Source s, double v) { return {std::move(s), Action::Units, v}; }
Message press(Source s) { return {std::move(s), Action::Press, 0.0}; }
Message release(Source s) { return {std::move(s), Action::Release, 0.0}; }
// Scales a 7-bit level to 0..1 as a controller message would be. No level gives exactly one half:
// 63 is about 0.496 and 64 about 0.504, which is why the toggle cases sit on these two.
Message cc(int number, int level, int channel = 1) { return position(Source::cc(channel, number), level / 127.0); }

// Learns each parameter from the control given for it, the way a user would.
ControlMap learnAll(ParamModel& model, const std::vector<std::pair<std::string, Source>>& pairs) {
    ControlMap map;
    for (const auto& [param, source] : pairs) {
        EXPECT_TRUE(map.arm(*model.find(param))) << param;
        // A plain press teaches any kind of source, even a knob or an OSC address, since learning
        // looks at the source. The message is consumed, so the parameter has not moved when the
        // map is returned.
        EXPECT_EQ(map.handle(press(source), model).what, What::Learned) << param;
    }
    return map;
}

TEST(StudioControlMap, MessagesMoveTheirParametersTheWayTheKindSays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Source pad = Source::note(1, 60), osc = Source::osc("/fx"), key = Source::key('K');
    struct Case {
        const char* what;
        const char* param;  // mapped to the first message's control
        std::vector<Message> messages;
        float expected;
        // Outcome of the final message only; those of earlier messages in the row are not checked.
        What last;
    };
    // A position runs along the range: 64 / 127 on Count gives 1 + 0.504 * 8 = 5.03, so 5. Options
    // share the travel equally: with four looks, 31 / 127 * 4 = 0.98 stays on 0, 32 / 127 * 4 =
    // 1.01 gives 1, and the top is held at 3. Units are the value itself, clamped to the range, so
    // 9 on Look gives 3 and 100 on Count gives 9. Presses step and wrap: five of them take Look
    // through 1, 2, 3, 0, 1. A NaN is ignored and the old value stays.
    const Case cases[] = {
        {"CC top", "Glitch", {cc(1, 127)}, 1.0f, What::Applied},
        {"CC middle", "Glitch", {cc(1, 64)}, 64.0f / 127.0f, What::Applied},
        {"CC on another channel", "Glitch", {cc(1, 0), cc(1, 127, 2)}, 0.0f, What::Ignored},
        {"CC whole numbers", "Count", {cc(1, 64)}, 5.0f, What::Applied},
        {"CC whole numbers top", "Count", {cc(1, 127)}, 9.0f, What::Applied},
        {"CC toggle below the middle", "Trails", {cc(1, 63)}, 0.0f, What::Applied},
        {"CC toggle from the middle", "Trails", {cc(1, 64)}, 1.0f, What::Applied},
        {"CC options first step", "Look", {cc(1, 31)}, 0.0f, What::Applied},
        {"CC options second step", "Look", {cc(1, 32)}, 1.0f, What::Applied},
        {"CC options top", "Look", {cc(1, 127)}, 3.0f, What::Applied},
        {"note flips a toggle", "Trails", {press(pad)}, 1.0f, What::Applied},
        {"note release does nothing", "Trails", {press(pad), release(pad)}, 1.0f, What::Ignored},
        {"notes step options round", "Look", std::vector<Message>(5, press(pad)), 1.0f, What::Applied},
        {"note jumps a slider to its top", "Glitch", {press(pad)}, 1.0f, What::Applied},
        {"note jumps a slider back", "Glitch", {press(pad), press(pad)}, 0.0f, What::Applied},
        {"OSC float", "Glitch", {position(osc, 0.25)}, 0.25f, What::Applied},
        {"OSC float above the range", "Glitch", {position(osc, 1.5)}, 1.0f, What::Applied},
        {"OSC float below the range", "Glitch", {position(osc, -3.0)}, 0.0f, What::Applied},
        {"OSC float not a number", "Glitch", {position(osc, 0.5), position(osc, nan)}, 0.5f, What::Ignored},
        {"OSC float along whole numbers", "Count", {position(osc, 0.5)}, 5.0f, What::Applied},
        {"OSC int option index", "Look", {units(osc, 2)}, 2.0f, What::Applied},
        {"OSC int option index too high", "Look", {units(osc, 9)}, 3.0f, What::Applied},
        {"OSC int option index negative", "Look", {units(osc, 2), units(osc, -1)}, 0.0f, What::Applied},
        {"OSC int whole number", "Count", {units(osc, 4)}, 4.0f, What::Applied},
        {"OSC int whole number too high", "Count", {units(osc, 100)}, 9.0f, What::Applied},
        {"OSC int slider value", "Glitch", {units(osc, 1)}, 1.0f, What::Applied},
        {"OSC int toggle", "Trails", {units(osc, 1)}, 1.0f, What::Applied},
        {"unknown OSC address", "Glitch", {position(osc, 0.0), position(Source::osc("/f"), 1.0)}, 0.0f, What::Ignored},
        {"key steps options", "Look", {press(key)}, 1.0f, What::Applied},
        {"key flips a toggle", "Trails", {press(key), release(key)}, 1.0f, What::Ignored},
        {"another key", "Look", {press(key), press(Source::key('L'))}, 1.0f, What::Ignored},
        {"knob steps options", "Look", {cc(1, 0), cc(1, 127), cc(1, 64)}, 2.0f, What::Applied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own model and map, so no value or mapping carries over from the row
        // before.
        ParamModel model = makeModel();
        // Only the first message's source is learned. Rows whose later messages come from another
        // channel, address or key therefore check that these are not matched.
        ControlMap map = learnAll(model, {{c.param, c.messages.front().source}});
        What last = What::Ignored;
        for (const Message& m : c.messages) last = map.handle(m, model).what;
        EXPECT_EQ(last, c.last);
        // The comparison allows for float rounding because 64 / 127 has no exact binary form.
        EXPECT_FLOAT_EQ(model.value(model.find(c.param)->index[0]), c.expected);
    }
}

TEST(StudioControlMap, EventsFireAndAreReadyAgain) {
    ParamModel model = makeModel();
    ControlMap map = learnAll(model, {{"Flash", Source::note(10, 36)}});
    const Outcome fired = map.handle(press(Source::note(10, 36)), model);
    // One press yields both changes, 1 and then 0, in that order. The event is back at rest
    // without waiting for the release, which adds nothing.
    ASSERT_EQ(fired.changes.size(), 2u);
    EXPECT_EQ(fired.changes[0].value, 1.0f);
    EXPECT_EQ(fired.changes[1].value, 0.0f);
    EXPECT_TRUE(map.handle(release(Source::note(10, 36)), model).changes.empty());
}

TEST(StudioControlMap, LearnMapsTheNextControlAndRelearnReplacesIt) {
    ParamModel model = makeModel();
    const studio::Control& glitch = *model.find("Glitch");
    ControlMap map;
    ASSERT_TRUE(map.arm(glitch));
    // armed() gives the name of the parameter waiting for a control, and is empty when nothing is
    // being learned.
    EXPECT_EQ(map.armed(), "Glitch");
    // A release is the end of some earlier press, not a choice of control.
    EXPECT_EQ(map.handle(release(Source::note(1, 40)), model).what, What::Ignored);
    // The message that teaches the mapping does not move the parameter.
    const Outcome learned = map.handle(cc(7, 127, 3), model);
    EXPECT_EQ(learned.what, What::Learned);
    EXPECT_TRUE(learned.changes.empty());
    EXPECT_EQ(model.value(glitch.index[0]), 0.0f);
    EXPECT_TRUE(map.armed().empty());
    // The very same message now moves the parameter, because learning ended with the first one.
    EXPECT_EQ(map.handle(cc(7, 127, 3), model).what, What::Applied);
    EXPECT_EQ(model.value(glitch.index[0]), 1.0f);

    // A parameter that already has a mapping can be armed again; the old mapping is replaced once
    // a new control is learned.
    ASSERT_TRUE(map.arm(glitch));
    EXPECT_EQ(map.handle(position(Source::osc("/g"), 0.0), model).what, What::Learned);
    // The knob learned before no longer reaches Glitch, and with nothing armed it is not learned
    // again either.
    EXPECT_EQ(map.handle(cc(7, 64, 3), model).what, What::Ignored);
    EXPECT_EQ(map.handle(position(Source::osc("/g"), 0.5), model).what, What::Applied);
    EXPECT_EQ(model.value(glitch.index[0]), 0.5f);
    // Relearning replaces the entry instead of adding one, so a parameter has at most one mapping.
    ASSERT_EQ(map.mappings().size(), 1u);

    // One control may drive several parameters.
    ASSERT_TRUE(map.arm(*model.find("Trails")));
    map.handle(position(Source::osc("/g"), 0.0), model);
    // The message before this one taught Trails the address. This one moves both parameters: 1.0
    // is the top of Glitch and lies above the middle for the toggle.
    map.handle(position(Source::osc("/g"), 1.0), model);
    EXPECT_EQ(model.value(glitch.index[0]), 1.0f);
    EXPECT_EQ(model.value(model.find("Trails")->index[0]), 1.0f);

    EXPECT_TRUE(map.forget("Glitch"));
    // Forgetting reports whether there was a mapping to remove, so the second call returns false.
    EXPECT_FALSE(map.forget("Glitch"));
    EXPECT_EQ(map.find("Glitch"), nullptr);
}

TEST(StudioControlMap, EscapeCancelsLearningAndIsNeverLearned) {
    ParamModel model = makeModel();
    ControlMap map = learnAll(model, {{"Look", Source::key('K')}});
    ASSERT_TRUE(map.arm(*model.find("Look")));
    // Escape comes in as an ordinary key press, so handle() has to recognise it before it would
    // learn the key.
    EXPECT_EQ(map.handle(press(Source::key(studio::control::kKeyEscape)), model).what, What::Cancelled);
    EXPECT_TRUE(map.armed().empty());
    // The old mapping stays, and the next control is not learned.
    EXPECT_EQ(map.handle(cc(1, 0), model).what, What::Ignored);
    EXPECT_EQ(map.handle(press(Source::key('K')), model).what, What::Applied);
    // Arming alone does not touch the existing mapping, so a cancelled attempt loses nothing.
    ASSERT_EQ(map.mappings().size(), 1u);
    EXPECT_EQ(map.mappings()[0].source, Source::key('K'));
}

TEST(StudioControlMap, ColourAndTextAreNotMappable) {
    ParamModel model = makeModel();
    ControlMap map;
    for (const char* name : {"Main Color", "Label Text"}) {
        std::string why;
        // A refusal gives its reason through the optional second argument and leaves nothing
        // armed; otherwise the next control moved would be learned for a parameter that cannot use
        // it.
        EXPECT_FALSE(map.arm(*model.find(name), &why));
        EXPECT_NE(why.find(name), std::string::npos) << why;
        EXPECT_TRUE(map.armed().empty());
    }
}

TEST(StudioControlMap, MidiBytesBecomeMessages) {
    using studio::control::decodeMidi;
    struct Case {
        std::vector<unsigned char> bytes;
        bool used;
        Source source;
        Action action;
        double value;
    };
    // The upper half of the status byte is the kind of message and the lower half the channel from
    // 0, so 0xB9 is channel 10 and 0x9F channel 16. A note-on with velocity 0 counts as a release,
    // as is usual in MIDI. Other velocities are not kept: 100 still gives a value of 0. Data bytes
    // end at 127, so 200 is refused, and an empty message must be turned away before any byte is
    // read.
    const Case cases[] = {
        {{0xB0, 20, 127}, true, Source::cc(1, 20), Action::Position, 1.0},
        {{0xB9, 1, 0}, true, Source::cc(10, 1), Action::Position, 0.0},
        {{0x90, 60, 100}, true, Source::note(1, 60), Action::Press, 0.0},
        {{0x9F, 60, 0}, true, Source::note(16, 60), Action::Release, 0.0},
        {{0x80, 60, 64}, true, Source::note(1, 60), Action::Release, 0.0},
        {{0xC0, 5}, false, {}, {}, 0},       // program change
        {{0xE0, 0, 64}, false, {}, {}, 0},   // pitch bend
        {{0xF8}, false, {}, {}, 0},          // clock
        {{0xB0, 200, 1}, false, {}, {}, 0},  // not a data byte
        {{0x30, 20, 1}, false, {}, {}, 0},   // no status byte
        {{}, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const std::optional<Message> m = decodeMidi(c.bytes);
        ASSERT_EQ(m.has_value(), c.used);
        // Rows for unused messages hold only empty placeholders for source, action and value, so
        // there is nothing further to compare.
        if (!m) continue;
        EXPECT_EQ(m->source, c.source);
        EXPECT_EQ(m->action, c.action);
        EXPECT_DOUBLE_EQ(m->value, c.value);
    }
}

// Gives each test a directory of its own, so tests running side by side do not share a preset
// file.
class StudioControlPreset : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/studio-controls-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        // The file goes first because rmdir only removes an empty directory. In a test that wrote
        // no preset this call fails, and the result is ignored.
        std::remove(file().c_str());
        ::rmdir(dir_.c_str());
    }
    std::string file() const { return dir_ + "/live.json"; }
    std::string dir_;
};

TEST_F(StudioControlPreset, MappingsTravelWithThePresetAndTheRenderToolReadsPastThem) {
    // One mapping for each kind of source, with values at the ends of their ranges: channel 16,
    // controller 127, note 0 and the space key.
    ParamModel model = makeModel();
    const ControlMap saved = learnAll(model, {{"Glitch", Source::cc(16, 127)},
                                              {"Trails", Source::note(2, 0)},
                                              {"Look", Source::osc("/fx/look")},
                                              {"Flash", Source::key(' ')}});
    // Moves Glitch off its default of 0, so that finding 0.5 at the end shows the value came from
    // the file.
    model.set(model.find("Glitch")->index[0], 0.5f);
    std::string error;
    // The mappings go in as a separate argument beside the parameter values, and readPreset hands
    // them back separately as `controls`.
    ASSERT_TRUE(render::writePreset(file(), model.toAssignments(), error, saved.toJson())) << error;

    const render::PresetResult read = render::readPreset(file());
    ASSERT_TRUE(read.ok) << read.error;
    // Equal lists mean that the mappings were not taken for a parameter assignment.
    EXPECT_EQ(read.assignments, model.toAssignments());
    ControlMap loaded;
    ParamModel fresh = makeModel();
    // Loading checks the names against the model it is given and returns one text for each
    // problem, so an empty list means every entry was accepted.
    EXPECT_TRUE(loaded.loadJson(read.controls, fresh).empty());
    // The sizes have to match before the loop indexes both lists. The loop then also checks that
    // the order of the mappings survived.
    ASSERT_EQ(loaded.mappings().size(), saved.mappings().size());
    for (std::size_t i = 0; i < saved.mappings().size(); ++i) {
        EXPECT_EQ(loaded.mappings()[i].param, saved.mappings()[i].param);
        EXPECT_EQ(loaded.mappings()[i].source, saved.mappings()[i].source);
    }

    render::RenderOptions options;
    options.presetPath = file();
    options.inputKind = render::InputKind::Video;
    std::vector<render::ParamValue> values;
    // Takes the render tool's own route from the preset path to parameter values; it has to
    // succeed although the file also holds mappings.
    ASSERT_TRUE(render::collectParamValues(options, model.catalog(), values, error)) << error;
    bool glitchSet = false;
    // Index 0 is Glitch. 0.5 has an exact binary form, so it comes through the text file unchanged
    // and can be compared with ==.
    for (const render::ParamValue& v : values) glitchSet = glitchSet || (v.index == 0 && v.value == 0.5f);
    EXPECT_TRUE(glitchSet);
}

TEST_F(StudioControlPreset, BadEntriesAreListedAndTheRestLoaded) {
    const ParamModel model = makeModel();
    // Entries 1 and 13 are good and the eleven between them each break one rule: wrong shape,
    // missing, unknown or unmappable parameter, two sources or none, or a value out of range.
    // Controllers end at 127 and channels at 16, a note needs a channel, an OSC address starts
    // with a slash, and 256 is too high for a key.
    const std::string text = R"([
        {"param": "Glitch", "cc": 1, "channel": 1},
        "Look",
        {"cc": 2, "channel": 1},
        {"param": "Nope", "cc": 2, "channel": 1},
        {"param": "Main Color", "cc": 2, "channel": 1},
        {"param": "Look", "cc": 2, "osc": "/look"},
        {"param": "Look"},
        {"param": "Look", "cc": 128, "channel": 1},
        {"param": "Look", "note": 1, "channel": 17},
        {"param": "Look", "note": 1},
        {"param": "Look", "osc": "look"},
        {"param": "Look", "key": 256},
        {"param": "Trails", "key": 84}
    ])";
    ControlMap map;
    const std::vector<std::string> problems = map.loadJson(text, model);
    // Entries are numbered from 1, and the problems come in the order of the list. Only these
    // parts of each text are compared, so the wording after them may change.
    const std::vector<std::string> expected = {
        "entry 2: expected an object",
        "entry 3: expected \"param\"",
        "entry 4: unknown parameter \"Nope\"",
        "entry 5: \"Main Color\" is a colour",
        "entry 6: expected exactly one",
        "entry 7: expected exactly one",
        "entry 8: expected \"cc\"",
        "entry 9: expected \"channel\"",
        "entry 10: expected \"channel\"",
        "entry 11: expected \"osc\"",
        "entry 12: expected \"key\"",
    };
    ASSERT_EQ(problems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
    ASSERT_EQ(map.mappings().size(), 2u);
    // Source::cc takes the channel first and the controller number second. Both are 1 here, so
    // this check would not notice them swapped.
    EXPECT_EQ(map.mappings()[0].source, Source::cc(1, 1));
    // Key 84 is the character code of 'T'. It is the last entry, so loading went on past every bad
    // one.
    EXPECT_EQ(map.mappings()[1].source, Source::key('T'));

    // Not a list at all: said, and nothing loaded over what was there.
    EXPECT_EQ(map.loadJson(R"({"Glitch": 1})", model).size(), 1u);
    EXPECT_EQ(map.mappings().size(), 2u);
}

}  // namespace
