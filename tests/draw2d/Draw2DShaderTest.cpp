// The Draw2D stages must also pass the reference GLSL front end, so that strict drivers accept
// what Mesa accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Draw2DShaders, PassTheReferenceCompiler) {
    if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0) GTEST_SKIP() << "glslangValidator missing";
    for (const char* file : {"draw2d.vert.glsl", "draw2d.frag.glsl"}) {
        const std::string cmd = std::string("glslangValidator ") + SENTRYLUME_SOURCE_DIR + "/shaders/" + file +
                                " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << file;
    }
}

}  // namespace
