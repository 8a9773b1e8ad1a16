/*
 * Exercises the GL state helpers in a live context and judges them by what glGetIntegerv reports
 * afterwards. A typical test puts the context into a known or deliberately dirty state, calls one
 * helper, then queries the driver. Bindings, blend factors and pixel store values belong to the
 * context and outlive the C++ objects here, so textures, buffers and framebuffers are deleted at
 * the end of the test that made them.
 */
#include <string>

#include "gl/GlScope.h"
#include "gl/GlState.h"
#include "tests/plugin/GlStateCheck.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

// For parameters with a single value only, since GL writes as many integers as the parameter has.
// A query that GL rejects reads as 0.
GLint getInt(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

using GlStateTest = GlTest;

TEST_F(GlStateTest, BlendModesSetAndClearFactors) {
    struct Case {
        void (*set)(bool);
        GLint dst;
    };
    // Both modes take the source as it is (GL_ONE) and differ only in how much of the destination
    // they keep, so that factor is the one expectation that varies.
    for (const Case& c : {Case{setPremultipliedBlend, GL_ONE_MINUS_SRC_ALPHA}, Case{setAdditiveBlend, GL_ONE}}) {
        c.set(true);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(getInt(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
        EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_ONE);
        EXPECT_EQ(getInt(GL_BLEND_DST_RGB), c.dst);
        EXPECT_EQ(getInt(GL_BLEND_DST_ALPHA), c.dst);
        // Switching off has to restore the factors ONE and ZERO as well as disable blending, or
        // the next code to enable GL_BLEND would inherit this mode.
        c.set(false);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_ONE);
        EXPECT_EQ(getInt(GL_BLEND_DST_RGB), GL_ZERO);
    }
}

// The scope owns what the effect touches: a pass may leave any of it set, and the scope's end
// still hands back the target and a neutral state, the pixel store included.
TEST_F(GlStateTest, ScopeBindsTheTargetAndItsEndLeavesEverythingNeutral) {
    GLuint fbo = 0;
    GLuint texture = 0;
    GLuint buffer = 0;
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &texture);
    glGenBuffers(1, &buffer);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);  // left behind by a host
    glPixelStorei(GL_PACK_SKIP_ROWS, 2);
    {
        // The scope needs a name: an unnamed temporary would end on this line, before the checks
        // and the disturbance below.
        const GlScope scope(GlTarget{fbo, 2, 3, 40, 50});
        EXPECT_EQ(getInt(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(fbo));
        EXPECT_EQ(getInt(GL_UNPACK_ROW_LENGTH), 0) << "uploads need tight rows";
        EXPECT_EQ(getInt(GL_PACK_SKIP_ROWS), 0);
        glcheck::disturbState();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 5, 5);
        glBindTexture(GL_TEXTURE_2D, texture);  // on unit 3
        // A buffer left here would make a later glReadPixels treat its pointer as an offset into
        // that buffer.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 3);
        glEnable(GL_SCISSOR_TEST);
    }
    glcheck::expectNeutralState(fbo, 2, 3, 40, 50);
    EXPECT_EQ(getInt(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(getInt(GL_PACK_ALIGNMENT), 4);
    EXPECT_EQ(getInt(GL_UNPACK_SKIP_PIXELS), 0);
    EXPECT_EQ(getInt(GL_UNPACK_ROW_LENGTH), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &fbo);
}

TEST_F(GlStateTest, UnbindTextureUnitLeavesUnitZeroActive) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture);
    unbindTextureUnit(2);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // The binding query answers for the active unit, so unit 2 is selected again before reading
    // it.
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), 0);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &texture);
}

TEST_F(GlStateTest, EmptyVertexArrayIsMadeOnceAndDeleted) {
    GLuint vao = 0;
    ensureVertexArray(vao);
    ASSERT_NE(vao, 0u);
    // Kept because deleteVertexArray zeroes the variable, and the old name is still needed to ask
    // GL whether the object is gone.
    const GLuint first = vao;
    ensureVertexArray(vao);
    EXPECT_EQ(vao, first);
    deleteVertexArray(vao);
    EXPECT_EQ(vao, 0u);
    EXPECT_FALSE(glIsVertexArray(first));
    deleteVertexArray(vao);  // deleting "nothing" is harmless
}

TEST_F(GlStateTest, CheckGLErrorLogsFirstErrorAndDrainsTheRest) {
    LogCapture log;
    EXPECT_TRUE(checkGLError("clean"));
    glEnable(0xFFFFu);         // GL_INVALID_ENUM
    glViewport(0, 0, -1, -1);  // GL_INVALID_VALUE
    EXPECT_FALSE(checkGLError("probe step"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], LogCapture::line(msg::kGlError, 0x500u, "probe step"));
    // True here shows that the second error was consumed by the previous call, though only the
    // first was logged.
    EXPECT_TRUE(checkGLError("again"));
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
