/*
 * Builds small shader programs in a live context and checks what the wrapper keeps: the program
 * name, its label, its cache of uniform locations and the messages it logs on failure. Lookups are
 * counted by swapping GLEW's function pointer, which tells a cached answer from a fresh query.
 * Failure tests start capturing the log before the build, then check both the messages and that no
 * program remains.
 */
#include <string>

#include "gl/ShaderProgram.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

// Each uniform in these two sources feeds an output, which keeps it active; a linker may drop an
// unused one, and its location would then be -1.
const char* kVertex = R"(uniform vec2 uOffset;
void main() { gl_Position = vec4(uOffset, 0.0, 1.0); }
)";
const char* kFragment = R"(uniform sampler2D uTex;
uniform vec4 uTint;
out vec4 oColor;
void main() { oColor = texture(uTex, vec2(0.5)) * uTint; }
)";
const char* kBroken = "void main() { this is not glsl; }\n";

// Counts the GL location queries by wrapping GLEW's entry point for the duration of a test.
int gLocationQueries = 0;
PFNGLGETUNIFORMLOCATIONPROC gRealGetUniformLocation = nullptr;
// GLAPIENTRY must stay: the driver's function is called through a pointer with that calling
// convention, and the replacement has to match it.
GLint GLAPIENTRY countingGetUniformLocation(GLuint program, const GLchar* name) {
    ++gLocationQueries;
    return gRealGetUniformLocation(program, name);
}

// Only one counter may live at a time. A second would save the wrapper as the real function, and
// the wrapper would then call itself without end.
class LocationQueryCounter {
public:
    LocationQueryCounter() {
        gLocationQueries = 0;
        // GLEW's pointer is saved before it is replaced, as the wrapper forwards through the saved
        // one.
        gRealGetUniformLocation = glGetUniformLocation;
        glGetUniformLocation = countingGetUniformLocation;
    }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
    ~LocationQueryCounter() { glGetUniformLocation = gRealGetUniformLocation; }
    int count() const { return gLocationQueries; }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using ShaderProgramTest = GlTest;

TEST_F(ShaderProgramTest, NeverBuiltAnswersMinusOneWithoutCaching) {
    ShaderProgram program;
    EXPECT_EQ(program.uniformLocation("uTint"), -1);
    EXPECT_EQ(program.cachedUniformCount(), 0u);
    EXPECT_EQ(program.program(), 0u);
    program.release();  // harmless when nothing is built
}

TEST_F(ShaderProgramTest, BuildsAndFindsActiveUniforms) {
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment, "probe"));
    EXPECT_NE(program.program(), 0u);
    EXPECT_EQ(program.name(), "probe");
    EXPECT_GE(program.uniformLocation("uTint"), 0);
    EXPECT_GE(program.uniformLocation("uOffset"), 0);
    program.release();
    EXPECT_EQ(program.program(), 0u);
    EXPECT_EQ(program.cachedUniformCount(), 0u);
}

TEST_F(ShaderProgramTest, MissingUniformIsQueriedOnceAndCachedAsMinusOne) {
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment, "probe"));
    // Created after the build, so any query made while building stays out of the count.
    LocationQueryCounter counter;
    EXPECT_EQ(program.uniformLocation("uAbsent"), -1);
    // The cache has to tell "asked and absent" from "never asked", though both could look like -1;
    // otherwise a missing uniform would cost a driver query on each lookup.
    EXPECT_EQ(program.uniformLocation("uAbsent"), -1);
    EXPECT_EQ(counter.count(), 1);
    program.release();
}

TEST_F(ShaderProgramTest, RebuildQueriesCachedNamesAgain) {
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment, "probe"));
    LocationQueryCounter counter;
    program.uniformLocation("uTint");
    program.uniformLocation("uTint");
    EXPECT_EQ(counter.count(), 1);
    // A new program may place its uniforms elsewhere, so old locations cannot be reused. The count
    // goes from 1, after two lookups, to 2 after the rebuild.
    ASSERT_TRUE(program.build(kVertex, kFragment, "probe"));
    EXPECT_GE(program.uniformLocation("uTint"), 0);
    EXPECT_EQ(counter.count(), 2);
    program.release();
}

TEST_F(ShaderProgramTest, BrokenFragmentStageLogsOnceNamingFs) {
    LogCapture log;
    ShaderProgram program;
    EXPECT_FALSE(program.build(kVertex, kBroken, "probe"));
    EXPECT_EQ(program.program(), 0u);
    // Exactly one line means that a failed stage is not followed by a link message as well.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(contains(log.lines()[0], LogCapture::line(msg::kShaderCompileFailed, "probe", "fs", "")))
        << log.lines()[0];
    EXPECT_EQ(program.uniformLocation("uTint"), -1);
}

TEST_F(ShaderProgramTest, BothStagesBrokenLogTwoMessagesVertexFirst) {
    LogCapture log;
    ShaderProgram program;
    // The fragment stage is compiled even though the vertex stage has already failed, so one build
    // reports both.
    EXPECT_FALSE(program.build(kBroken, kBroken, "probe"));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(contains(log.lines()[0], LogCapture::line(msg::kShaderCompileFailed, "probe", "vs", "")));
    EXPECT_TRUE(contains(log.lines()[1], LogCapture::line(msg::kShaderCompileFailed, "probe", "fs", "")));
}

TEST_F(ShaderProgramTest, LinkFailureIsLoggedAndLeavesNoProgram) {
    // A fragment stage without main compiles but cannot link.
    const char* fragment = "out vec4 oColor;\nvoid helper() { oColor = vec4(1.0); }\n";
    LogCapture log;
    ShaderProgram program;
    EXPECT_FALSE(program.build(kVertex, fragment, "probe"));
    EXPECT_EQ(program.program(), 0u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(contains(log.lines()[0], LogCapture::line(msg::kProgramLinkFailed, "probe", "")));
}

TEST_F(ShaderProgramTest, FailedBuildReleasesTheEarlierProgram) {
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment, "probe"));
    // The number is copied because the failed build resets the wrapper to 0. Nothing has made this
    // program current, so deleting it frees the name at once; a program in use would only be
    // marked for deletion.
    const GLuint old = program.program();
    LogCapture log;
    // A null label is accepted and stored as an empty string.
    EXPECT_FALSE(program.build(kVertex, kBroken, nullptr));
    EXPECT_EQ(program.program(), 0u);
    EXPECT_EQ(program.name(), "");
    EXPECT_FALSE(glIsProgram(old));
}

TEST_F(ShaderProgramTest, NameWithFormatCharactersIsLoggedVerbatim) {
    LogCapture log;
    ShaderProgram program;
    // If the label were used as a format string, its conversions would be interpreted and the
    // logged text would no longer match.
    EXPECT_FALSE(program.build(kVertex, kBroken, "%s%n%x"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(contains(log.lines()[0], LogCapture::line(msg::kShaderCompileFailed, "%s%n%x", "fs", "")));
}

TEST_F(ShaderProgramTest, BindTextureSetsSamplerAndLeavesItsUnitActive) {
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment, "probe"));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glUniform calls write to the current program, so it must be in use before a sampler is set.
    glUseProgram(program.program());

    program.bindTexture("uTex", 3, texture);
    // Starts at -1 so that a query that writes nothing cannot pass for unit 3. The sampler holds
    // the unit's index, not GL_TEXTURE3 and not the texture's name.
    GLint sampler = -1;
    glGetUniformiv(program.program(), program.uniformLocation("uTex"), &sampler);
    EXPECT_EQ(sampler, 3);

    // A sampler the program lacks still gets its texture bound.
    program.bindTexture("uNoSuchSampler", 5, texture);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE5);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);

    // The same texture was bound on both units, so each is cleared in turn before unit 0 is made
    // active again.
    for (GLenum unit : {GL_TEXTURE3, GL_TEXTURE5}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glDeleteTextures(1, &texture);
    program.release();
}

}  // namespace
