// Instances driven as a host drives them: defaults, value traffic, frames and the GL state the
// plugin leaves behind after each call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/plugin/GlStateCheck.h"
#include "tests/plugin/PluginFixture.h"

namespace {

using plugintest::host;
using plugintest::PluginGL;

// Follows one instance from creation to a stale handle. Before the calls that matter the test
// scrambles the GL state, and afterwards it expects neutral state with the framebuffer still bound
// and the viewport at the rectangle in force. That rectangle is 0, 0, 96, 54 until the resize and
// 4, 2, 48, 27 after it.
TEST_F(PluginGL, InstantiateProcessDeinstantiateLeaveANeutralState) {
    glcheck::disturbState();
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    glcheck::expectNeutralState(target.fbo, 0, 0, 96, 54);

    // The picture is 64x32 RGBA, 8192 bytes, inside a 128x64 texture. Used and allocated sizes
    // differ on purpose, so the frame runs with an input that fills only part of its texture.
    std::vector<std::uint8_t> picture(64 * 32 * 4, 200);
    GLuint texture = testgl::makeTexture(64, 32, picture, 128, 64);
    ffglhost::InputTexture input{texture, 64, 32, 128, 64};
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glcheck::disturbState();
    EXPECT_EQ(host().processFrame(id, &input, target.fbo), FF_SUCCESS);
    glcheck::expectNeutralState(target.fbo, 0, 0, 96, 54);

    // A frame without an input is a normal call for this plugin, not an error, and must leave the
    // same state behind.
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    glcheck::expectNeutralState(target.fbo, 0, 0, 96, 54);

    // The resize moves the origin as well as the size, so the next check would notice a plugin
    // that restored only width and height.
    EXPECT_EQ(host().resize(id, 48, 27, 4, 2), FF_SUCCESS);
    EXPECT_EQ(host().processFrame(id, &input, target.fbo), FF_SUCCESS);
    glcheck::expectNeutralState(target.fbo, 4, 2, 48, 27);

    EXPECT_EQ(host().setBeatInfo(id, 128.0f, 0.5f), FF_SUCCESS);
    EXPECT_EQ(host().setTime(id, 12.5), FF_SUCCESS);
    EXPECT_EQ(host().setHostInfo(id, "test host", "1.0"), FF_SUCCESS);
    EXPECT_EQ(host().callUInt(FF_SET_SAMPLERATE, 48000, id).UIntValue, FF_SUCCESS);
    EXPECT_EQ(host().callUInt(FF_CONNECT, 0, id).UIntValue, FF_SUCCESS);
    EXPECT_EQ(host().callUInt(FF_DISCONNECT, 0, id).UIntValue, FF_SUCCESS);
    // Input 0 is the only one asked about that exists; index 1 has to be refused. The cast gives
    // both sides of the comparison the same type.
    EXPECT_EQ(host().inputStatus(id, 0), static_cast<FFUInt32>(FF_INPUT_INUSE));
    EXPECT_EQ(host().inputStatus(id, 1), FF_FAIL);

    glViewport(0, 0, 96, 54);  // the host's own viewport is what teardown must restore
    glcheck::disturbState();
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
    glcheck::expectNeutralState(target.fbo, 0, 0, 96, 54);
    // The handle is kept after the instance is gone, and both calls must turn it down with FF_FAIL
    // instead of touching freed memory.
    EXPECT_EQ(host().deinstantiate(id), FF_FAIL);                     // twice
    EXPECT_EQ(host().processFrame(id, &input, target.fbo), FF_FAIL);  // stale handle
    glDeleteTextures(1, &texture);
    // Covers the whole test, so the refused calls above must not have logged anything either.
    EXPECT_TRUE(host().logs().empty());
}

// Reads defaults from a fresh instance, both as numbers and as the text a host would show.
// Fractional parameters show two decimals at these sizes, while counts and options show none.
TEST_F(PluginGL, InstancesStartAtTheDefaultsAndShowDisplayStrings) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    // Values are compared exactly, so a default such as 0.95f must be the very same float in the
    // plugin, not a near one.
    const struct {
        const char* name;
        float value;
        const char* display;
    } cases[] = {{"Line Width", 1.5f, "1.50"},
                 {"Box Padding", 0.04f, "0.04"},
                 {"Max Targets", 16.0f, "16"},
                 {"Point Count", 120.0f, "120"},
                 {"Look", 0.0f, "0"},
                 {"Data Pulses", 1.0f, "1.00"},
                 {"Main Color_green", 0.95f, "0.95"}};
    for (const auto& k : cases) {
        int index = host().findParam(k.name);
        // Stops here on a negative index, because the casts below would turn it into a huge
        // unsigned one.
        ASSERT_GE(index, 0) << k.name;
        EXPECT_EQ(host().getFloat(id, static_cast<unsigned>(index)), k.value) << k.name;
        EXPECT_EQ(host().display(id, static_cast<unsigned>(index)), k.display) << k.name;
    }
    const int labelText = host().findParam("Label Text");
    EXPECT_EQ(host().getText(id, static_cast<unsigned>(labelText)), "PERSON, TARGET, SUBJECT");
    EXPECT_EQ(host().display(id, static_cast<unsigned>(labelText)), "PERSON, TARGET, SUBJECT");
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

// Writes values and reads them back through the getters and the display string, first for floats,
// then for text, options and an index out of range.
TEST_F(PluginGL, ValueTrafficRoundTrips) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    const unsigned lineWidth = static_cast<unsigned>(host().findParam("Line Width"));
    const unsigned labelText = static_cast<unsigned>(host().findParam("Label Text"));

    EXPECT_EQ(host().setFloat(id, lineWidth, 123.4f), FF_SUCCESS);  // the host's value, unclamped
    EXPECT_EQ(host().getFloat(id, lineWidth), 123.4f);
    // Above the small values the display drops its decimals: 123.4 reads "123", where the default
    // 1.5 reads "1.50".
    EXPECT_EQ(host().display(id, lineWidth), "123");
    // Non-finite numbers are accepted with FF_SUCCESS but stored as 0, so the host sees no error
    // and later reads give a finite value.
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(host().setFloat(id, lineWidth, bad), FF_SUCCESS);
        EXPECT_EQ(host().getFloat(id, lineWidth), 0.0f);
    }

    // The literal is split because a hex escape takes as many hex digits as follow it; B and E
    // would otherwise be read as part of \x9C.
    EXPECT_TRUE(host().setText(id, "Label Text",
                               "DRONE, \xC3\x9C"
                               "BER"));
    EXPECT_EQ(host().getText(id, labelText),
              "DRONE, \xC3\x9C"
              "BER");
    // A null text counts as success and clears the parameter to the empty string.
    EXPECT_EQ(host().setText(id, labelText, nullptr), FF_SUCCESS);
    EXPECT_EQ(host().getText(id, labelText), "");
    // The text must come back unchanged from the display call, which shows it is never used as a
    // format string.
    const char* format = "%s%s%n";
    EXPECT_EQ(host().setText(id, labelText, format), FF_SUCCESS);
    EXPECT_EQ(host().display(id, labelText), format);

    // The option is chosen by its name and read back as its number. Look is parameter 0, and
    // Thermal is stored there as 2.
    EXPECT_TRUE(host().setOption(id, "Look", "Thermal"));
    EXPECT_EQ(host().getFloat(id, 0), 2.0f);
    EXPECT_EQ(host().display(id, 0), "2");

    // Index 49 is one past the end, as the plugin has 49 parameters numbered 0 to 48. Setting
    // fails, while the getters fall back to 0 and an empty string.
    EXPECT_EQ(host().setFloat(id, 49, 0.5f), FF_FAIL);
    EXPECT_EQ(host().getFloat(id, 49), 0.0f);
    EXPECT_EQ(host().display(id, 49), "");
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

// A value set on one instance must not show in the other, where parameter 1 keeps its default of
// 1. The second instance must also go on drawing once the first is gone, so nothing it needs may
// leave with the first.
TEST_F(PluginGL, InstancesAreIndependent) {
    FFInstanceID a = host().instantiate(96, 54);
    FFInstanceID b = host().instantiate(96, 54);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(host().setFloat(a, 1, 0.25f), FF_SUCCESS);
    EXPECT_EQ(host().getFloat(b, 1), 1.0f);
    EXPECT_EQ(host().deinstantiate(a), FF_SUCCESS);
    EXPECT_EQ(host().processFrame(b, nullptr, target.fbo), FF_SUCCESS);
    EXPECT_EQ(host().deinstantiate(b), FF_SUCCESS);
}

// A width of 0 is accepted by the resize; it is the frame that fails. The clear to 0.5 is stored
// as 128 (0.5 x 255 = 127.5, rounded), so a pixel still at 128 shows that the failed frame drew
// nothing there.
TEST_F(PluginGL, ZeroViewportFramesFailWithoutDrawing) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(host().resize(id, 0, 54), FF_SUCCESS);
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_FAIL);
    EXPECT_EQ(testgl::pixelTopDown(target.read(), 96, 54, 10, 10).r, 128);
    EXPECT_EQ(host().callPtr(FF_RESIZE, nullptr, id).UIntValue, FF_SUCCESS);  // ignored
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

// Deinitialising drops what the plugin holds globally, yet an instance made earlier must still
// draw and tear down normally.
TEST_F(PluginGL, DeinitialiseWithLiveInstancesKeepsThemUsable) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(host().deinitialise(), FF_SUCCESS);
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
    EXPECT_EQ(host().deinitialise(), FF_SUCCESS);  // twice is harmless
    // Metadata queries bring the prototype back.
    EXPECT_EQ(host().paramCount(), 49);
    EXPECT_EQ(host().initialise(), FF_SUCCESS);
}

}  // namespace
