// Presets made in the studio are the render tool's presets: what the studio writes reads back,
// in the studio and in the render tool, to exactly the values the studio had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <unistd.h>

#include "tests/support/BuiltPlugin.h"
#include "tools/render/PresetFile.h"
#include "tools/render/RenderJob.h"
#include "tools/studio/ParamModel.h"

namespace {

using studio::ControlKind;
using studio::ParamModel;

// Every control moved away from its default to a value that has no short decimal spelling.
void moveEverything(ParamModel& model) {
    // Goes by control and not by parameter, since the kind decides which setter and which value
    // fit. A new ControlKind needs a case here, or the preset tests would no longer exercise it.
    for (const studio::Control& c : model.controls()) {
        const unsigned i = c.index[0];
        switch (c.kind) {
            case ControlKind::Slider:
                // Scales a fraction into the control's own range, so the value stays within the
                // limits whatever they are: a range of 0 to 10 gives about 3.137.
                model.set(i, c.minValue + (c.maxValue - c.minValue) * 0.3137254f);
                break;
            case ControlKind::Integer:
                model.set(i, c.maxValue);
                break;
            case ControlKind::Toggle:
                model.set(i, c.defaults[0] > 0.5f ? 0.0f : 1.0f);
                break;
            case ControlKind::Option:
            case ControlKind::Tristate:
                // Options are set by the value belonging to a label, not by the label's position.
                // Calling back() requires at least one label.
                model.set(i, c.labelValues.back());
                break;
            case ControlKind::Colour:
                // Three different numbers, so that swapped components would be noticed. One third
                // has no exact binary or decimal form and tests the written precision.
                model.set(c.index[0], 0.123456789f);
                model.set(c.index[1], 1.0f / 3.0f);
                model.set(c.index[2], 0.0f);
                break;
            case ControlKind::Text:
                // The quotes and the backslash must be escaped in JSON, so this text fails to read
                // back if either the writer or the reader mishandles them.
                model.setText(i, "He said \"hi\", then \\left; 100% done");
                break;
            case ControlKind::Event:
                break;
        }
    }
}

// Compares numbers with exact equality on purpose: a preset must restore the same float, not a
// near one. The count check comes first because the indices of a's controls are then used on b. An
// ASSERT here leaves only this helper, not the calling test.
void expectSameValues(const ParamModel& a, const ParamModel& b) {
    ASSERT_EQ(a.paramCount(), b.paramCount());
    for (const studio::Control& c : a.controls()) {
        SCOPED_TRACE(c.name);
        if (c.kind == ControlKind::Text) {
            EXPECT_EQ(a.text(c.index[0]), b.text(c.index[0]));
            continue;
        }
        for (int k = 0; k < c.components(); ++k) EXPECT_EQ(a.value(c.index[k]), b.value(c.index[k]));
    }
}

// Gives each test its own temporary folder, so that a preset left by one test cannot be read by
// another.
class StudioPreset : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(builtplugin::host().loaded()) << builtplugin::host().error();
        params_ = builtplugin::host().describeParams();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/studio-preset-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so the preset has to go first. A test that wrote no
        // preset just makes this call fail, which does no harm.
        std::remove(file().c_str());
        ::rmdir(dir_.c_str());
    }
    std::string file() const { return dir_ + "/look.json"; }
    std::vector<ffglhost::ParamDesc> params_;
    std::string dir_;
};

TEST_F(StudioPreset, SavedPresetReadsBackToTheSameValues) {
    ParamModel made = ParamModel::fromParams(params_);
    moveEverything(made);
    std::string error;
    ASSERT_TRUE(render::writePreset(file(), made.toAssignments(), error)) << error;

    const render::PresetResult read = render::readPreset(file());
    ASSERT_TRUE(read.ok) << read.error;
    // A new model starts from the defaults, so any match with the moved values must have come
    // through the file.
    ParamModel loaded = ParamModel::fromParams(params_);
    const studio::PresetApplied applied = loaded.applyAssignments(read.assignments);
    // The streamed message is evaluated only when the check fails, and then the list has an entry,
    // so front() is valid.
    EXPECT_TRUE(applied.problems.empty()) << applied.problems.front();
    expectSameValues(made, loaded);
}

TEST_F(StudioPreset, RenderToolResolvesTheSavedPresetToTheStudioValues) {
    ParamModel made = ParamModel::fromParams(params_);
    moveEverything(made);
    std::string error;
    ASSERT_TRUE(render::writePreset(file(), made.toAssignments(), error)) << error;

    render::RenderOptions options;
    options.presetPath = file();
    options.inputKind = render::InputKind::Video;  // no "Simulated" added for a missing input
    std::vector<render::ParamValue> values;
    ASSERT_TRUE(render::collectParamValues(options, made.catalog(), values, error)) << error;
    std::map<int, render::ParamValue> last;
    // Later entries replace earlier ones for the same index: 0.2 followed by 0.7 for one parameter
    // leaves 0.7, the value that would hold after sending them in order.
    for (const render::ParamValue& v : values) last[v.index] = v;
    for (const studio::Control& c : made.controls()) {
        SCOPED_TRACE(c.name);
        if (c.kind == ControlKind::Event) continue;
        for (int k = 0; k < c.components(); ++k) {
            const auto found = last.find(static_cast<int>(c.index[k]));
            ASSERT_NE(found, last.end());
            if (c.kind == ControlKind::Text)
                EXPECT_EQ(found->second.text, made.text(c.index[k]));
            else
                EXPECT_EQ(found->second.value, made.value(c.index[k]));
        }
    }
}

TEST_F(StudioPreset, UnusableLinesAreListedAndTheRestApplied) {
    ParamModel model = ParamModel::fromParams(params_);
    const studio::Control* look = model.find("Look");
    const studio::Control* glitch = model.find("Glitch");
    ASSERT_TRUE(look && glitch);
    const std::string lastLook = look->labels.back();
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"Look", lastLook},    {"No Such Parameter", "1"}, {"Glitch", "0.5"},
        {"Line Width", "1e9"}, {"Labels", "Sometimes"},
    };
    const studio::PresetApplied applied = model.applyAssignments(lines);
    // Of the five lines, the unknown name, the width of 1e9 and the unknown label are reported, in
    // the order of the lines. Look and Glitch are applied, which makes the two changes checked at
    // the end.
    ASSERT_EQ(applied.problems.size(), 3u);
    EXPECT_NE(applied.problems[0].find("No Such Parameter"), std::string::npos) << applied.problems[0];
    EXPECT_NE(applied.problems[1].find("Line Width"), std::string::npos) << applied.problems[1];
    EXPECT_NE(applied.problems[2].find("Sometimes"), std::string::npos) << applied.problems[2];
    EXPECT_EQ(model.optionLabel(*look), lastLook);
    EXPECT_EQ(model.value(glitch->index[0]), 0.5f);
    EXPECT_EQ(applied.changes.size(), 2u);
}

TEST(StudioExactNumber, ReadsBackToTheSameFloat) {
    // 7.99999952f is the float just below 8, so a spelling with too few digits would read back as
    // 8.
    for (float v : {0.0f, 0.45f, 1.0f / 3.0f, 0.123456789f, -0.2f, 1e-7f, 399.0f, 7.99999952f}) {
        const std::string text = studio::exactNumber(v);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    }
    // Being exact must not make the text long: 0.45f printed with nine digits would be
    // 0.449999988, yet 0.45 already reads back to the same float.
    EXPECT_EQ(studio::exactNumber(0.45f), "0.45");
}

}  // namespace
