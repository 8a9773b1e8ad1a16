// GL setup seen from the host: an error the host left pending is not the plugin's, and a GL
// entry-point load that fails is reported in the host's log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "ffgl/GLLoader.h"
#include "tests/plugin/PluginFixture.h"

namespace {

using plugintest::host;
using plugintest::PluginGL;

// A host that leaves a GL error behind (here an invalid enum) before creating an instance must
// still get a working instance: one that draws its picture, not transparent frames.
TEST_F(PluginGL, ErrorPendingFromTheHostDoesNotFailTheNextInstance) {
    // The first instance of the process loads the entry points, which clears errors anyway.
    FFInstanceID first = host().instantiate(96, 54);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(host().deinstantiate(first), FF_SUCCESS);

    std::vector<std::uint8_t> picture(64 * 32 * 4, 200);
    GLuint texture = testgl::makeTexture(64, 32, picture);
    ffglhost::InputTexture input{texture, 64, 32, 0, 0};
    for (const char* look : {"Original", "Thermal"}) {
        SCOPED_TRACE(look);
        host().clearLogs();
        glEnable(0xDEAD);  // GL_INVALID_ENUM, left pending
        FFInstanceID id = host().instantiate(96, 54);
        ASSERT_NE(id, nullptr);
        ASSERT_TRUE(host().setOption(id, "Look", look));
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(host().processFrame(id, &input, target.fbo), FF_SUCCESS);
        const testgl::Rgba centre = testgl::pixelTopDown(target.read(), 96, 54, 48, 27);
        EXPECT_GT(centre.a, 0);
        EXPECT_GT(centre.r + centre.g + centre.b, 0);
        EXPECT_TRUE(host().logs().empty()) << host().logs().front();
        EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
    }
    glDeleteTextures(1, &texture);
}

// Without a current GL context the entry points cannot load. That needs a process in which
// nothing loaded them yet, so the check runs in a fresh copy of this executable (the
// "threadsafe" death-test style re-runs it from the start, running only this statement).
TEST(GlLoad, FailureIsLoggedOnceWhereTheLoadFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ffglhost::FfglHost fresh;
            int status = 2;
            if (fresh.load(SENTRYLUME_PLUGIN_PATH) && fresh.initialise() == FF_SUCCESS) {
                fresh.clearLogs();
                const FFInstanceID id = fresh.instantiate(64, 36);
                const std::string format = msg::kGlewFailed;
                const std::string prefix = format.substr(0, format.find('%'));
                int logged = 0;
                for (const std::string& line : fresh.logs()) {
                    std::fprintf(stderr, "log: %s\n", line.c_str());
                    logged += line.rfind(prefix, 0) == 0;
                }
                status = id == nullptr && logged == 1 ? 0 : 1;
            }
            std::exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
