// Parameter declarations, host-side value traffic and display strings (the reading rules the
// frame applies to the stored values are tested in tests/core).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ffgl/PluginManager.h"
#include "fx/FxPlugin.h"
#include "fx/ParamDisplay.h"
#include "fx/ParamRegistry.h"

namespace {

// meta has to be declared before reg: members are built in that order, and reg is constructed from
// a reference to meta.
struct Fixture {
    CFFGLPluginManager meta;
    fx::ParamRegistry reg{meta};
};

TEST(ParamRegistry, DeclarationsAppendInOrderAndAColourAddsThree) {
    Fixture f;
    EXPECT_EQ(f.reg.addFloatParam("Width", 1.5f, 0.5f, 8.0f, "G"), 0);
    // The call returns the index of the first component only. The colour fills 1, 2 and 3, so the
    // next declaration gets 4.
    EXPECT_EQ(f.reg.addColorParam("Tint", 0.1f, 0.2f, 0.3f, "C"), 1);
    EXPECT_EQ(f.reg.addIntParam("Count", 16, 1, 48, nullptr), 4);
    EXPECT_EQ(f.reg.addBoolParam("On", true, "G"), 5);
    EXPECT_EQ(f.reg.addOptionParam("Mode", {"A", "B", "C"}, 2, "G"), 6);
    EXPECT_EQ(f.reg.addTextParam("Words", nullptr, "G"), 7);
    ASSERT_EQ(f.reg.count(), 8u);
    ASSERT_EQ(f.meta.GetNumParams(), 8u);

    // The red component keeps the plain name, while the others get a suffix. Every default is held
    // as a float: true becomes 1, option 2 becomes 2, and a text has 0. A null group or default
    // text becomes an empty string.
    const struct {
        unsigned index;
        const char* name;
        FFUInt32 type;
        float def;
        const char* group;
    } rows[] = {{0, "Width", FF_TYPE_STANDARD, 1.5f, "G"},   {1, "Tint", FF_TYPE_RED, 0.1f, "C"},
                {2, "Tint_green", FF_TYPE_GREEN, 0.2f, "C"}, {3, "Tint_blue", FF_TYPE_BLUE, 0.3f, "C"},
                {4, "Count", FF_TYPE_INTEGER, 16.0f, ""},    {5, "On", FF_TYPE_BOOLEAN, 1.0f, "G"},
                {6, "Mode", FF_TYPE_OPTION, 2.0f, "G"},      {7, "Words", FF_TYPE_TEXT, 0.0f, "G"}};
    for (const auto& r : rows) {
        const ffgl::ParamInfo* p = f.meta.GetParamInfo(r.index);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name, r.name);
        EXPECT_EQ(p->type, r.type) << r.name;
        EXPECT_EQ(p->defaultValue, r.def) << r.name;
        EXPECT_EQ(p->group, r.group) << r.name;
        // The registry starts from the declared defaults, so a frame drawn before the host has
        // sent anything reads the same values the host was told.
        EXPECT_EQ(f.reg.value(static_cast<int>(r.index)), r.def) << r.name;
    }
    EXPECT_EQ(f.meta.GetParamInfo(0)->range.min, 0.5f);
    EXPECT_EQ(f.meta.GetParamInfo(0)->range.max, 8.0f);
    EXPECT_EQ(f.meta.GetParamInfo(4)->range.max, 48.0f);
    const auto& elements = f.meta.GetParamInfo(6)->elements;
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[1].name, "B");
    // An option element's value is its position in the list, which is also the number the host
    // sends back.
    EXPECT_EQ(elements[2].value, 2.0f);
    EXPECT_EQ(f.meta.GetParamInfo(7)->defaultText, "");
    EXPECT_TRUE(f.reg.isTextTyped(7));
    EXPECT_FALSE(f.reg.isTextTyped(6));
}

TEST(ParamRegistry, DefaultsOutsideZeroToOneStayUnclamped) {
    Fixture f;
    // The default lies inside the parameter's own range but below 0, so a clamp to 0..1 would turn
    // it into 0 unnoticed.
    f.reg.addFloatParam("Pad", -0.2f, -0.5f, 0.5f, nullptr);
    f.reg.addFloatParam("Size", 2.5f, 0.5f, 8.0f, nullptr);
    EXPECT_EQ(f.meta.GetParamInfo(0)->defaultValue, -0.2f);
    EXPECT_EQ(f.meta.GetParamInfo(1)->defaultValue, 2.5f);
}

TEST(ParamRegistry, NonFiniteValuesStoreZeroAndBadIndicesFail) {
    Fixture f;
    f.reg.addFloatParam("A", 0.5f, 0.0f, 1.0f, nullptr);
    const float cases[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (float v : cases) {
        // 0.7 is stored first, so the 0 read afterwards proves that the bad value replaced it.
        // Ignoring the call would leave 0.7, and falling back to the default would give 0.5.
        ASSERT_EQ(f.reg.setFloat(0, 0.7f), FF_SUCCESS);
        EXPECT_EQ(f.reg.setFloat(0, v), FF_SUCCESS);
        EXPECT_EQ(f.reg.getFloat(0), 0.0f);
    }
    EXPECT_EQ(f.reg.setFloat(0, 12.5f), FF_SUCCESS);  // stored as sent, no clamping
    EXPECT_EQ(f.reg.getFloat(0), 12.5f);
    // Only index 0 exists, so 1 is the first index past the end. Writes there fail, while reads
    // give 0 or an empty string and never a null pointer.
    EXPECT_EQ(f.reg.setFloat(1, 0.3f), FF_FAIL);
    EXPECT_EQ(f.reg.getFloat(1), 0.0f);
    // Starts as true so that the check below sees setText write false on the failing path too.
    bool changed = true;
    EXPECT_EQ(f.reg.setText(1, "x", changed), FF_FAIL);
    EXPECT_FALSE(changed);
    EXPECT_STREQ(f.reg.getText(1), "");
    EXPECT_STREQ(f.reg.display(1), "");
    EXPECT_EQ(f.reg.value(-1), 0.0f);
    EXPECT_EQ(f.reg.value(99), 0.0f);
    EXPECT_EQ(f.reg.text(-3), "");
}

TEST(ParamRegistry, TextChangesAreReportedOnlyWhenTheTextDiffers) {
    Fixture f;
    f.reg.addTextParam("Words", "A, B", nullptr);
    bool changed = true;
    EXPECT_EQ(f.reg.setText(0, "A, B", changed), FF_SUCCESS);
    EXPECT_FALSE(changed);
    EXPECT_EQ(f.reg.setText(0, "A, B, C", changed), FF_SUCCESS);
    EXPECT_TRUE(changed);
    // A null pointer stands for the empty text. It replaces "A, B, C", so it counts as a change,
    // and the empty string sent next does not.
    EXPECT_EQ(f.reg.setText(0, nullptr, changed), FF_SUCCESS);
    EXPECT_TRUE(changed);
    EXPECT_EQ(f.reg.text(0), "");
    EXPECT_EQ(f.reg.setText(0, "", changed), FF_SUCCESS);
    EXPECT_FALSE(changed);
}

TEST(ParamRegistry, OverlongTextIsCutAtOneMebibyte) {
    Fixture f;
    f.reg.addTextParam("Words", "", nullptr);
    // A text 100 bytes over the limit is cut, not refused: setText still reports success.
    std::string big(fx::ParamRegistry::kMaxTextBytes + 100, 'x');
    bool changed = false;
    EXPECT_EQ(f.reg.setText(0, big.c_str(), changed), FF_SUCCESS);
    EXPECT_TRUE(changed);
    EXPECT_EQ(f.reg.text(0).size(), fx::ParamRegistry::kMaxTextBytes);
    // The same long text again is the same stored text.
    EXPECT_EQ(f.reg.setText(0, big.c_str(), changed), FF_SUCCESS);
    // This holds only if the new text is cut before it is compared. Comparing the full input with
    // the stored text would report a change every time, because the lengths differ by 100 bytes.
    EXPECT_FALSE(changed);
}

TEST(ParamDisplay, FormatsByTypeAndMagnitude) {
    // Plain numbers lose decimals as they grow: none for 123.4, one for 12.34, two for 1.5. The
    // sign does not count, so -15 gets one. Integers round halves away from zero, 2.5 to 3 and
    // -2.5 to -3. 3e9 stops at the largest 32-bit int, because converting it directly would be
    // undefined behaviour.
    const struct {
        FFUInt32 type;
        float value;
        const char* text;
    } cases[] = {
        {FF_TYPE_STANDARD, 123.4f, "123"},     {FF_TYPE_STANDARD, 12.34f, "12.3"}, {FF_TYPE_STANDARD, 1.5f, "1.50"},
        {FF_TYPE_STANDARD, -15.0f, "-15.0"},   {FF_TYPE_OPTION, 2.0f, "2"},        {FF_TYPE_INTEGER, 2.5f, "3"},
        {FF_TYPE_INTEGER, -2.5f, "-3"},        {FF_TYPE_BOOLEAN, 1.0f, "1.00"},    {FF_TYPE_RED, 0.25f, "0.25"},
        {FF_TYPE_INTEGER, 3e9f, "2147483647"},
    };
    for (const auto& k : cases) EXPECT_EQ(fx::formatParamDisplay(k.type, k.value), k.text) << k.value;
}

TEST(ParamDisplay, RegistryDisplayUsesTheDeclaredTypeAndTextAsIs) {
    Fixture f;
    f.reg.addOptionParam("Mode", {"A", "B", "C"}, 2, nullptr);
    f.reg.addTextParam("Words", "PERSON, TARGET", nullptr);
    f.reg.addFloatParam("Width", 1.5f, 0.5f, 8.0f, nullptr);
    // An option shows its number and not the element's name "C". A text is shown in full, without
    // passing through the number format.
    EXPECT_STREQ(f.reg.display(0), "2");
    EXPECT_STREQ(f.reg.display(1), "PERSON, TARGET");
    EXPECT_STREQ(f.reg.display(2), "1.50");
}

}  // namespace
