#include <string>

#include "gl/GlState.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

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
    for (const Case& c : {Case{setPremultipliedBlend, GL_ONE_MINUS_SRC_ALPHA}, Case{setAdditiveBlend, GL_ONE}}) {
        c.set(true);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(getInt(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
        EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_ONE);
        EXPECT_EQ(getInt(GL_BLEND_DST_RGB), c.dst);
        EXPECT_EQ(getInt(GL_BLEND_DST_ALPHA), c.dst);
        c.set(false);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_ONE);
        EXPECT_EQ(getInt(GL_BLEND_DST_RGB), GL_ZERO);
    }
}

TEST_F(GlStateTest, UnbindTextureUnitLeavesUnitZeroActive) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture);
    unbindTextureUnit(2);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), 0);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &texture);
}

TEST_F(GlStateTest, EmptyVertexArrayIsMadeOnceAndDeleted) {
    GLuint vao = 0;
    ensureVertexArray(vao);
    ASSERT_NE(vao, 0u);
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
    glEnable(0xFFFFu);      // GL_INVALID_ENUM
    glViewport(0, 0, -1, -1);  // GL_INVALID_VALUE
    EXPECT_FALSE(checkGLError("probe step"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], LogCapture::line(msg::kGlError, 0x500u, "probe step"));
    EXPECT_TRUE(checkGLError("again"));
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
