// The look programs compile and link on the headless context, every stage passes the reference
// GLSL 4.10 core validator, and a rejected composite body is reported by program and stage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "looks/CompositePass.h"
#include "looks/FullscreenSource.h"
#include "looks/InkPass.h"
#include "embedded/EmbeddedFile.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using LookShaderTest = GlTest;

TEST_F(LookShaderTest, CompositeAndInkProgramsBuild) {
    LogCapture log;
    CompositePass composite;
    InkPass ink;
    EXPECT_TRUE(composite.build());
    EXPECT_TRUE(ink.build());
    EXPECT_NE(composite.program().program(), 0u);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    composite.release();
    ink.release();
}

TEST_F(LookShaderTest, RejectedCompositeBodyIsReportedWithProgramAndStage) {
    LogCapture log;
    CompositePass composite;
    EXPECT_FALSE(composite.build("void main() { this is not glsl }\n"));
    // A failed build leaves program 0, and begin() below then refuses to draw.
    EXPECT_EQ(composite.program().program(), 0u);
    ASSERT_EQ(log.lines().size(), 1u);
    // Looks for the fixed part of the message; the driver's error text comes after it.
    EXPECT_NE(log.lines()[0].find("ORVEX shader 'sentrylume-bg' (fs) compile failed: "), std::string::npos)
        << log.lines()[0];
    CompositeFrame frame;
    EXPECT_FALSE(composite.begin(frame));  // nothing to draw with
    composite.release();
}

TEST(LookSourceTest, FragmentSourceIsVersionPreludeBody) {
    const std::string source = fullscreenFragmentSource("BODY");
    const std::string prelude = embeddedShaders::text("prelude.glsl");
    // Without this check, a prelude that is not embedded would give an empty string and the
    // comparison below could still hold.
    ASSERT_FALSE(prelude.empty());
    // GLSL wants #version ahead of all other code, so it comes before the prelude, and the body is
    // appended unchanged.
    EXPECT_EQ(source, "#version 410 core\n" + prelude + "BODY");
}

// Runs the reference validator on one assembled stage written to a temporary file.
int validate(const std::string& source, const char* stage) {
    // A writable array, because mkstemp replaces the X characters in place. It also creates the
    // file, which is closed here and reopened by name.
    char path[] = "/tmp/sentrylume-looks-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        out << source;
    }
    // The temporary name has no .vert or .frag ending to tell the stage, so -S names it. Both
    // output streams go to the log.
    const std::string command =
        std::string("glslangValidator -S ") + stage + " " + path + " > " + path + ".log 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream log(std::string(path) + ".log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Puts the validator's log in the test report; the returned status then fails the caller's
    // check too.
    if (status != 0) ADD_FAILURE() << stage << ": " << text;
    std::remove(path);
    std::remove((std::string(path) + ".log").c_str());
    return status;
}

TEST(LookSourceTest, EveryStageValidatesAtGlsl410Core) {
    // A machine without the validator skips this test instead of failing it.
    if (std::system("command -v glslangValidator > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed";
    const std::string vertex = fullscreenVertexSource();
    ASSERT_EQ(vertex.rfind("#version 410 core", 0), 0u);
    EXPECT_EQ(validate(vertex, "vert"), 0);
    EXPECT_EQ(validate(fullscreenFragmentSource(embeddedShaders::text("composite.frag.glsl")), "frag"), 0);
    EXPECT_EQ(validate(fullscreenFragmentSource(embeddedShaders::text("ink.frag.glsl")), "frag"), 0);
}

}  // namespace
