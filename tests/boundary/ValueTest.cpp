// Values and texts at the edges the host interface allows: over-long label texts, invalid UTF-8,
// host info records with missing strings, every float parameter at NaN and at huge magnitudes
// while frames run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/boundary/BoundaryFixture.h"

namespace {

using boundary::host;
using boundary::HostBoundary;

TEST_F(HostBoundary, LabelTextsPastOneMebibyteAreCutAndDrawn) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    const unsigned label = static_cast<unsigned>(host().findParam("Label Text"));
    ASSERT_TRUE(host().setOption(id, "Label Mode", "Custom"));
    ASSERT_TRUE(host().setOption(id, "Detect", "Simulated"));

    // Cut inside a three-byte character: the partial sequence stays and decodes as invalid.
    std::string text;
    while (text.size() < (1u << 20) + 8) text += "\xE1\xBA\xA0,";
    // The repeated unit is 4 bytes, so the loop stops at 1048584 and this trims to 1048581, five
    // bytes past the limit. Storing must keep the first 1048576 bytes, which is 262144 whole
    // units.
    text.resize((1u << 20) + 5);
    EXPECT_EQ(host().setText(id, label, text.c_str()), FF_SUCCESS);
    const std::string stored = host().getText(id, label);
    EXPECT_EQ(stored.size(), std::size_t{1} << 20);
    EXPECT_EQ(stored, text.substr(0, std::size_t{1} << 20));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);

    // Overlong and surrogate encodings, bytes UTF-8 never uses, stray continuation bytes and a
    // lead byte with nothing after it; the last two hold only commas and whitespace.
    const char* invalid[] = {"\xC0\x80,\xED\xA0\x80", "\xFF\xFE\xFD", "\x80\x80\x80,A\xCC", ",,,", " \t\r\n,  "};
    for (const char* t : invalid) {
        EXPECT_EQ(host().setText(id, label, t), FF_SUCCESS);
        // The bytes must come back exactly as sent, so storing may not repair or trim them; the
        // frame that follows has to cope with them as they are.
        EXPECT_EQ(host().getText(id, label), t);
        EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

TEST_F(HostBoundary, HostInfoWithMissingStrings) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(host().setHostInfo(id, nullptr, nullptr), FF_SUCCESS);
    EXPECT_EQ(host().setHostInfo(id, "host", nullptr), FF_SUCCESS);
    // Here the record pointer itself is null, and the call must still report success.
    EXPECT_EQ(host().callPtr(FF_SET_HOSTINFO, nullptr, id).UIntValue, FF_SUCCESS);
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

TEST_F(HostBoundary, EveryFloatParameterAtNonFiniteAndHugeValuesWhileFramesRun) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    const auto params = host().describeParams();
    // 3.4e38 lies just below the largest float, 2147483648 is one more than a 32-bit int can hold,
    // and -1e-45 rounds to the negative number nearest zero.
    const float values[] = {std::nanf(""),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            3.4e38f,
                            -3.4e38f,
                            2147483648.0f,
                            -1e-45f};
    // Every look and detect mode sees the bad values, simulated targets included.
    for (const char* look :
         {"Tracking Fog", "Night Vision", "Thermal", "Point Cloud", "Ink Trails", "Cyber HUD", "Original"}) {
        // One instance runs all 49 frames, 7 looks by 7 values, so a bad value that lodged in
        // state kept between frames would also show in later ones.
        for (float v : values) {
            for (const auto& p : params)
                if (p.ffglType != FF_TYPE_TEXT) host().setFloat(id, static_cast<unsigned>(p.index), v);
            // The sweep above overwrites Look and Detect too, so both are chosen after it; set
            // earlier, they would be lost.
            ASSERT_TRUE(host().setOption(id, "Look", look));
            ASSERT_TRUE(host().setOption(id, "Detect", "Simulated"));
            EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS) << look << " " << v;
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << look << " " << v;
        }
    }
    // Each captured log line becomes a failure of its own, with its text in the report.
    for (const std::string& m : host().logs()) ADD_FAILURE() << m;
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

}  // namespace
