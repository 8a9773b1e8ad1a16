// The studio's parameter panel model, built from plugin answers: from the built effect through
// plugMain, and from small made-up answer sets for the shapes the effect does not have.
#include <gtest/gtest.h>

#include <set>

#include "tests/studio/MadeUpParams.h"
#include "tests/support/BuiltPlugin.h"
#include "tools/render/ParamCatalog.h"
#include "tools/studio/ParamModel.h"

namespace {

using studio::ControlKind;
using studio::ParamModel;

// Builds parameter models from descriptions and checks the grouping, control kinds, defaults and
// reset that come out. The loaded effect supplies one list through builtParams, and meta makes up
// single descriptions for a hand-written one. Most checks compare the model with the very list it
// was built from, so a change in the effect's parameters seldom needs a change here. A control
// refers to its parameters by number, and the tests also use that number as a position in the
// list, so each description's index must equal its place in the vector.
ffglhost::ParamDesc meta(int index, const std::string& name, FFUInt32 type, float def = 0.0f,
                         const std::string& group = "", std::vector<std::string> labels = {}) {
    ffglhost::ParamDesc m = studiotest::madeUpParam(index, name, type, labels);
    m.defaultValue = def;
    m.group = group;
    return m;
}

// EXPECT_TRUE only records a failure, because an ASSERT cannot be used in a function that returns
// a value. The call below therefore runs even if loading failed, and callers that need a filled
// list must check for it themselves.
std::vector<ffglhost::ParamDesc> builtParams() {
    ffglhost::FfglHost& host = builtplugin::host();
    EXPECT_TRUE(host.loaded()) << host.error();
    return host.describeParams();
}

TEST(StudioParamModel, BuiltEffectGroupsInTheOrderTheEffectReportsThem) {
    const std::vector<ffglhost::ParamDesc> params = builtParams();
    ASSERT_FALSE(params.empty());
    // Keeps each group name at its first appearance: parameters in groups A, B, A give A, B.
    std::vector<std::string> expected;
    for (const ffglhost::ParamDesc& m : params)
        if (std::find(expected.begin(), expected.end(), m.group) == expected.end()) expected.push_back(m.group);
    const ParamModel model = ParamModel::fromParams(params);
    std::vector<std::string> groups;
    for (const studio::ControlGroup& g : model.groups()) groups.push_back(g.name);
    EXPECT_EQ(groups, expected);
    // Every parameter appears in exactly one control, in its own group.
    std::multiset<unsigned> covered;
    // A multiset keeps duplicates, so a parameter claimed by two controls would show a count of 2.
    // A plain set would hide that.
    for (const studio::ControlGroup& g : model.groups())
        for (std::size_t i : g.controls) {
            const studio::Control& c = model.controls()[i];
            EXPECT_EQ(c.group, g.name) << c.name;
            for (int k = 0; k < c.components(); ++k) covered.insert(c.index[k]);
        }
    // Equal sizes together with a count of one for each reported index rule out lost, repeated and
    // invented parameters.
    ASSERT_EQ(covered.size(), params.size());
    for (const ffglhost::ParamDesc& m : params) EXPECT_EQ(covered.count(static_cast<unsigned>(m.index)), 1u) << m.name;
}

TEST(StudioParamModel, BuiltEffectWidgetsFollowTheReportedKinds) {
    const std::vector<ffglhost::ParamDesc> params = builtParams();
    const ParamModel model = ParamModel::fromParams(params);
    for (const studio::Control& c : model.controls()) {
        // The first component's description stands for the whole control. Its name is the
        // control's name and its type decides the expected kind.
        const ffglhost::ParamDesc& m = params[c.index[0]];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, m.name);
        switch (m.ffglType) {
            case FF_TYPE_RED:
                // The effect declares its colours as whole triples named Name, Name_green, Name_blue.
                ASSERT_EQ(c.kind, ControlKind::Colour);
                // Components run red, green, blue, so index[1] and index[2] must lead to the two
                // parameters that follow the base name.
                EXPECT_EQ(params[c.index[1]].name, m.name + "_green");
                EXPECT_EQ(params[c.index[2]].name, m.name + "_blue");
                break;
            case FF_TYPE_OPTION: {
                std::vector<std::string> labels;
                labels = m.optionLabels;
                EXPECT_EQ(c.labels, labels);
                // Only these three labels in exactly this order make a tristate. The same words as
                // On, Off, Auto stay a plain option, which the made-up list further down checks.
                const bool tristate = labels == std::vector<std::string>{"Auto", "On", "Off"};
                EXPECT_EQ(c.kind, tristate ? ControlKind::Tristate : ControlKind::Option);
                break;
            }
            case FF_TYPE_TEXT:
                EXPECT_EQ(c.kind, ControlKind::Text);
                break;
            case FF_TYPE_BOOLEAN:
                EXPECT_EQ(c.kind, ControlKind::Toggle);
                break;
            case FF_TYPE_INTEGER:
                EXPECT_EQ(c.kind, ControlKind::Integer);
                break;
            case FF_TYPE_STANDARD:
                EXPECT_EQ(c.kind, ControlKind::Slider);
                EXPECT_EQ(c.minValue, m.minValue);
                EXPECT_EQ(c.maxValue, m.maxValue);
                break;
            default:
                // Green and blue types land here too: they belong inside a colour control and must
                // not lead one of their own.
                ADD_FAILURE() << "unexpected type " << m.ffglType;
        }
    }
    const studio::Control* label = model.find("Label Text");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(model.text(label->index[0]), params[label->index[0]].defaultText);
}

TEST(StudioParamModel, ShapesFromOtherEffects) {
    // A lone colour component, a colour triple, an option that only looks like a toggle, an event
    // and parameters without a group.
    const std::vector<ffglhost::ParamDesc> params = {
        meta(0, "Tint", FF_TYPE_RED, 0.5f, "A"),
        meta(1, "Fill", FF_TYPE_RED, 0.1f, "A"),
        meta(2, "Fill_green", FF_TYPE_GREEN, 0.2f, "A"),
        meta(3, "Fill_blue", FF_TYPE_BLUE, 0.3f, "A"),
        meta(4, "Mode", FF_TYPE_OPTION, 0.0f, "", {"On", "Off", "Auto"}),
        meta(5, "Flash", FF_TYPE_EVENT, 0.0f, ""),
        meta(6, "Gain", FF_TYPE_STANDARD, 0.25f, "A"),
    };
    const ParamModel model = ParamModel::fromParams(params);
    struct Case {
        const char* name;
        ControlKind kind;
        const char* group;
    };
    // Seven parameters give five controls, because Fill takes indices 1 to 3. Tint is also of the
    // red type, but another red follows it instead of green and blue, so it becomes a slider.
    const Case cases[] = {{"Tint", ControlKind::Slider, "A"},
                          {"Fill", ControlKind::Colour, "A"},
                          {"Mode", ControlKind::Option, ""},
                          {"Flash", ControlKind::Event, ""},
                          {"Gain", ControlKind::Slider, "A"}};
    ASSERT_EQ(model.controls().size(), std::size(cases));
    for (const Case& c : cases) {
        const studio::Control* control = model.find(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->kind, c.kind) << c.name;
        EXPECT_EQ(control->group, c.group) << c.name;
    }
    // The second group is the one with the empty name. Gain comes after the ungrouped Mode and
    // Flash and still joins A, which then holds Tint, Fill and Gain.
    ASSERT_EQ(model.groups().size(), 2u);
    EXPECT_EQ(model.groups()[0].name, "A");
    EXPECT_EQ(model.groups()[0].controls.size(), 3u);
    // Component 2 is blue, so this is the default given to Fill_blue. Both sides come from the
    // same float literal, so exact comparison holds.
    EXPECT_EQ(model.find("Fill")->defaults[2], 0.3f);
}

TEST(StudioParamModel, ResetPutsBackTheReportedDefaults) {
    const std::vector<ffglhost::ParamDesc> params = builtParams();
    ParamModel model = ParamModel::fromParams(params);
    // Moves the numeric values first, so that the resets below have something to undo. Text needs
    // its own setter and is changed separately.
    for (const studio::Control& c : model.controls())
        for (int k = 0; k < c.components(); ++k) model.set(c.index[k], c.maxValue);
    const studio::Control* label = model.find("Label Text");
    ASSERT_NE(label, nullptr);
    model.setText(label->index[0], "X");

    const studio::Control* look = model.find("Look");
    ASSERT_NE(look, nullptr);
    // Resetting one control returns the values it put back. Look has a single component, hence one
    // entry.
    const std::vector<studio::ParamValue> one = model.reset(*look);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(model.value(look->index[0]), params[look->index[0]].defaultValue);

    const std::vector<studio::ParamValue> all = model.resetAll();
    // The full reset reports every parameter, including Look, which is already back at its
    // default. The result is a complete list and not just the differences.
    EXPECT_EQ(all.size(), params.size());
    for (const ffglhost::ParamDesc& m : params) {
        // Text parameters carry their default in defaultText, so they are compared through text()
        // and the others through value().
        if (m.ffglType == FF_TYPE_TEXT)
            EXPECT_EQ(model.text(static_cast<unsigned>(m.index)), m.defaultText) << m.name;
        else
            EXPECT_EQ(model.value(static_cast<unsigned>(m.index)), m.defaultValue) << m.name;
    }
}

}  // namespace
