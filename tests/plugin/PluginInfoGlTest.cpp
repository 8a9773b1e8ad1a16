// What a host learns before it creates an instance: identity, capabilities and the 49 parameters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <set>
#include <sstream>
#include <string>

#include "tests/plugin/PluginFixture.h"
#include "tests/support/RunProgram.h"

namespace {

using plugintest::host;

// Compares what the built plugin reports about itself with values written out by hand, so a change
// to the public interface has to be made in both places. The queries go through the shared host
// and no test creates an instance. The parameter table is matched by position, and later tests
// refer to the same positions by number. The export check is separate: it runs nm on the plugin
// file on disk instead of asking the loaded plugin.
TEST(PluginInfo, IdentityRecords) {
    ASSERT_TRUE(host().loaded()) << host().error();
    EXPECT_TRUE(host().hasSetLogCallback());
    const PluginInfoStruct* info = host().info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    EXPECT_EQ(info->PluginType, static_cast<FFUInt32>(FF_EFFECT));
    EXPECT_EQ(host().pluginId(), "OVSL");
    EXPECT_EQ(host().pluginName(), "ORVEX Sentrylume");  // all 16 characters, no terminator
    const PluginExtendedInfoStruct* ext = host().extendedInfo();
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->PluginMajorVersion, 1u);
    EXPECT_EQ(ext->PluginMinorVersion, 0u);
    EXPECT_STREQ(ext->Description,
                 "Tracking HUD: boxes, IDs, network links, thermal, night vision, point cloud, ink trails");
    // Must stop the test on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(ext->About, nullptr);
    EXPECT_GT(std::string(ext->About).size(), 0u);
    EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);
    EXPECT_EQ(host().initialise(), FF_SUCCESS);
}

TEST(PluginInfo, Capabilities) {
    // A minimum and a maximum of 1 together declare exactly one input. The bare codes 4, 0 and
    // 12345 must get a plain 0 and not FF_FAIL, which a host testing for nonzero would read as
    // support.
    const struct {
        FFUInt32 cap;
        FFUInt32 answer;
    } cases[] = {{FF_CAP_SET_TIME, 1},
                 {FF_CAP_MINIMUM_INPUT_FRAMES, 1},
                 {FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
                 {FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, 0},
                 {4, 0},
                 {0, 0},
                 {12345, 0}};
    for (const auto& k : cases) EXPECT_EQ(host().capability(k.cap), k.answer) << "cap " << k.cap;
}

// One expected parameter; its place in kRows is the parameter's index.
struct Row {
    const char* name;
    FFUInt32 type;
    // For an option this is the value of the default element, so 0 means the first label. The text
    // row's 0 is not compared, because its default is a string checked separately.
    float def;
    // Compared for standard and integer rows only; the 0 and 1 in other rows are there to fill the
    // record.
    float min, max;
    const char* group;
    // Labels in element order; empty for a parameter that must report no elements.
    std::vector<const char*> options;
};

// The order carries meaning: a host sends 1 for "On" and 2 for "Off", so swapping labels would
// change what stored values do.
const std::vector<const char*> kAutoOnOff = {"Auto", "On", "Off"};
// Inserting or moving a row shifts every index after it, including 12 ("Detect") and 39 ("Point
// Link Distance"), which tests below use as bare numbers.
const Row kRows[] = {
    {"Look",
     FF_TYPE_OPTION,
     0,
     0,
     1,
     "Look",
     {"Tracking Fog", "Night Vision", "Thermal", "Point Cloud", "Ink Trails", "Cyber HUD", "Original"}},
    {"Look Amount", FF_TYPE_STANDARD, 1, 0, 1, "Look", {}},
    {"Background",
     FF_TYPE_OPTION,
     0,
     0,
     1,
     "Look",
     {"Look", "Look Keep Alpha", "Original", "Black", "White", "Transparent"}},
    {"Colors", FF_TYPE_OPTION, 0, 0, 1, "Look", {"Look", "Custom"}},
    {"Main Color", FF_TYPE_RED, 0.2f, 0, 1, "Look", {}},
    {"Main Color_green", FF_TYPE_GREEN, 0.95f, 0, 1, "Look", {}},
    {"Main Color_blue", FF_TYPE_BLUE, 1, 0, 1, "Look", {}},
    {"Accent Color", FF_TYPE_RED, 1, 0, 1, "Look", {}},
    {"Accent Color_green", FF_TYPE_GREEN, 0.25f, 0, 1, "Look", {}},
    {"Accent Color_blue", FF_TYPE_BLUE, 0.5f, 0, 1, "Look", {}},
    {"Cloud Density", FF_TYPE_STANDARD, 0.7f, 0, 1, "Look", {}},
    {"Ink Length", FF_TYPE_STANDARD, 0.45f, 0, 1, "Look", {}},
    {"Detect",
     FF_TYPE_OPTION,
     0,
     0,
     1,
     "Detect",
     {"Auto", "Motion", "Bright", "Dark", "Alpha (Keyed)", "Color", "Edges", "Simulated"}},
    {"Threshold", FF_TYPE_STANDARD, 0.45f, 0, 1, "Detect", {}},
    {"Min Size", FF_TYPE_STANDARD, 0.25f, 0, 1, "Detect", {}},
    {"Max Targets", FF_TYPE_INTEGER, 16, 1, 48, "Detect", {}},
    {"Separate", FF_TYPE_STANDARD, 0.35f, 0, 1, "Detect", {}},
    {"Smoothing", FF_TYPE_STANDARD, 0.6f, 0, 1, "Detect", {}},
    {"Learn Speed", FF_TYPE_STANDARD, 0.45f, 0, 1, "Detect", {}},
    {"Color Hue", FF_TYPE_STANDARD, 0.07f, 0, 1, "Detect", {}},
    {"Boxes", FF_TYPE_OPTION, 0, 0, 1, "Boxes", kAutoOnOff},
    {"Box Style",
     FF_TYPE_OPTION,
     0,
     0,
     1,
     "Boxes",
     {"Look", "Thin", "Corners", "Brackets", "Dashed", "Double", "Filled"}},
    {"Line Width", FF_TYPE_STANDARD, 1.5f, 0.5f, 8, "Boxes", {}},
    {"Box Padding", FF_TYPE_STANDARD, 0.04f, -0.2f, 0.5f, "Boxes", {}},
    {"Labels", FF_TYPE_OPTION, 0, 0, 1, "Boxes", kAutoOnOff},
    {"Label Mode", FF_TYPE_OPTION, 0, 0, 1, "Boxes", {"Class", "ID", "Custom", "Confidence", "Coordinates", "Hex"}},
    {"Label Text", FF_TYPE_TEXT, 0, 0, 1, "Boxes", {}},
    {"Label Size", FF_TYPE_STANDARD, 1, 0.4f, 3, "Boxes", {}},
    {"Links", FF_TYPE_OPTION, 0, 0, 1, "Links", kAutoOnOff},
    {"Link Mode", FF_TYPE_OPTION, 0, 0, 1, "Links", {"Nearest", "Web", "Chain", "Hub", "Random"}},
    {"Link Shape", FF_TYPE_OPTION, 0, 0, 1, "Links", {"Look", "Hanging", "Arc", "Straight", "Elbow"}},
    {"Links Per Target", FF_TYPE_INTEGER, 2, 1, 6, "Links", {}},
    {"Max Distance", FF_TYPE_STANDARD, 0.6f, 0.05f, 1, "Links", {}},
    {"Link Opacity", FF_TYPE_STANDARD, 1, 0, 1, "Links", {}},
    {"Data Pulses", FF_TYPE_BOOLEAN, 1, 0, 1, "Links", {}},
    {"Points", FF_TYPE_OPTION, 0, 0, 1, "Points", kAutoOnOff},
    {"Point Count", FF_TYPE_INTEGER, 120, 4, 400, "Points", {}},
    {"Point Size", FF_TYPE_STANDARD, 2.5f, 0.5f, 8, "Points", {}},
    {"Point Links", FF_TYPE_OPTION, 0, 0, 1, "Points", kAutoOnOff},
    {"Point Link Distance", FF_TYPE_STANDARD, 0.08f, 0.01f, 0.3f, "Points", {}},
    {"Scan Line", FF_TYPE_OPTION, 0, 0, 1, "HUD", kAutoOnOff},
    {"Grid", FF_TYPE_OPTION, 0, 0, 1, "HUD", kAutoOnOff},
    {"Crosshair", FF_TYPE_OPTION, 0, 0, 1, "HUD", kAutoOnOff},
    {"HUD Text", FF_TYPE_OPTION, 0, 0, 1, "HUD", kAutoOnOff},
    {"Trails", FF_TYPE_OPTION, 0, 0, 1, "HUD", kAutoOnOff},
    {"Flash On Beat", FF_TYPE_BOOLEAN, 1, 0, 1, "HUD", {}},
    {"Glitch", FF_TYPE_STANDARD, 0, 0, 1, "HUD", {}},
    {"Lock-On Animation", FF_TYPE_BOOLEAN, 1, 0, 1, "HUD", {}},
    {"Overlay Opacity", FF_TYPE_STANDARD, 1, 0, 1, "HUD", {}},
};

TEST(PluginParameters, AllFortyNineAsDeclared) {
    ASSERT_EQ(host().paramCount(), 49);
    // The loop below indexes kRows up to 48, so a table of another length has to stop the test
    // before it reads past the end.
    ASSERT_EQ(sizeof kRows / sizeof kRows[0], 49u);
    std::vector<ffglhost::ParamDesc> params = host().describeParams();
    ASSERT_EQ(params.size(), 49u);
    for (unsigned i = 0; i < 49; ++i) {
        const Row& row = kRows[i];
        const ffglhost::ParamDesc& m = params[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m.name, row.name);
        EXPECT_EQ(m.ffglType, row.type);
        if (row.type == FF_TYPE_TEXT) {
            EXPECT_EQ(m.defaultText, "PERSON, TARGET, SUBJECT");
        } else {
            // Exact float comparison: the plugin must report the same float as the literal, so
            // 0.45f has to arrive unrounded and unscaled.
            EXPECT_EQ(m.defaultValue, row.def);
        }
        // These two types carry their real range, such as 1 to 48 for "Max Targets" or -0.2 to 0.5
        // for "Box Padding", and not a normalised 0 to 1.
        if (row.type == FF_TYPE_STANDARD || row.type == FF_TYPE_INTEGER) {
            EXPECT_EQ(m.minValue, row.min);
            EXPECT_EQ(m.maxValue, row.max);
        }
        EXPECT_EQ(m.group, row.group);
        EXPECT_TRUE(m.visible);
        EXPECT_EQ(m.usage, static_cast<FFUInt32>(FF_USAGE_STANDARD));
        // Fatal on a mismatch because the loop below indexes the reported labels by the expected
        // count.
        ASSERT_EQ(m.optionLabels.size(), row.options.size());
        for (unsigned e = 0; e < row.options.size(); ++e) {
            EXPECT_EQ(m.optionLabels[e], row.options[e]);
            // An element's value equals its index, so "Cyber HUD", the sixth label of "Look", is
            // 5.
            EXPECT_EQ(m.optionValues[e], static_cast<float>(e));
        }
    }
}

TEST(PluginParameters, NamesAreWholeAndResultsUseTheLowHalfOnly) {
    // The longest name does not fit the 16-byte legacy field and still arrives whole.
    EXPECT_EQ(host().paramName(39), "Point Link Distance");
    FFMixed r = host().callUInt(FF_GET_NUM_PARAMETERS, 0);
    // Reads the result as a full pointer and not through its 32-bit member. On a 64-bit build,
    // leftover bits in the upper half would make this differ from 49, while UIntValue alone would
    // still look right.
    std::uint64_t whole = reinterpret_cast<std::uintptr_t>(r.PointerValue);
    EXPECT_EQ(whole, 49u);
    // Index 4000 does not exist, and the failure code must come back with a clear upper half too;
    // a sign-extended one would not match.
    r = host().callUInt(FF_GET_PARAMETER_TYPE, 4000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.PointerValue), static_cast<std::uintptr_t>(FF_FAIL));
}

TEST(PluginParameters, OptionLookupByLabel) {
    float value = -1.0f;
    EXPECT_TRUE(host().optionValue("Look", "Cyber HUD", value));
    EXPECT_EQ(value, 5.0f);
    EXPECT_TRUE(host().optionValue("Detect", "Alpha (Keyed)", value));
    EXPECT_EQ(value, 4.0f);
    // Two different misses: an unknown label on a real parameter, then a real label on an unknown
    // parameter.
    EXPECT_FALSE(host().optionValue("Look", "Nope", value));
    EXPECT_FALSE(host().optionValue("Nope", "Auto", value));
}

TEST(PluginParameters, GroupCopyHonoursMaxToWriteWithoutTerminator) {
    char buffer[8];
    // The filler shows every byte the plugin touches. With a limit of 3, "Detect" must give "Det"
    // followed by untouched '#' characters; a terminator would replace the first of them.
    std::memset(buffer, '#', sizeof buffer);
    GetParamGroupStruct query{};
    query.parameterNumber = 12;  // "Detect"
    query.stringBuffer.address = buffer;
    query.stringBuffer.maxToWrite = 3;
    EXPECT_EQ(host().callPtr(FF_GET_PARAM_GROUP, &query).UIntValue, FF_SUCCESS);
    // Looks two bytes past the limit, using an explicit length because the buffer holds no
    // terminator.
    EXPECT_EQ(std::string(buffer, 5), "Det##");
}

TEST(PluginExports, ExactlyPlugMainAndSetLogCallback) {
    // Starts as a failure, so a status that is never filled in cannot pass for success.
    int status = -1;
    const std::string listing =
        testsupport::captureOutput({"nm", "-D", "--defined-only", SENTRYLUME_PLUGIN_PATH}, status);
    ASSERT_EQ(status, 0) << "nm failed on " << SENTRYLUME_PLUGIN_PATH;
    // A set makes the comparison independent of the order in which nm lists the symbols, and an
    // extra export fails it just as a missing one does.
    std::set<std::string> names;
    std::istringstream lines(listing);
    // Trailing carriage returns are trimmed first; otherwise one would stay on the end of the name
    // and "plugMain" would not match.
    for (std::string s; std::getline(lines, s);) {
        while (!s.empty() && s.back() == '\r') s.pop_back();
        std::size_t space = s.rfind(' ');
        // The name is what follows the last space, so a line ending in " T plugMain" yields
        // "plugMain"; a line without a space is taken whole.
        std::string name = space == std::string::npos ? s : s.substr(space + 1);
        // Version nodes of the script are listed as absolute symbols; they are not exports.
        if (s.find(" A ") != std::string::npos) continue;
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"SetLogCallback", "plugMain"}));
}

}  // namespace
