// Reads back the GL state a host expects after every plugin call that touched GL: the host's
// framebuffer and viewport bound, everything else neutral.
#pragma once
#include <gtest/gtest.h>

#include "gl/GL.h"

namespace glcheck {

// Checks the state left on the current GL context by querying it back and comparing it with fixed
// neutral values, and supplies an opposite that dirties part of that state first. A test calls
// disturbState, then the plugin, then expectNeutralState with the framebuffer and viewport it
// bound itself. Mismatches use EXPECT, so one run lists every setting that leaked.
inline void expectNeutralState(GLuint framebuffer, GLint x, GLint y, GLint width, GLint height) {
    GLint v = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &v);
    EXPECT_EQ(v, static_cast<GLint>(framebuffer)) << "draw framebuffer";
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &v);
    EXPECT_EQ(v, static_cast<GLint>(framebuffer)) << "read framebuffer";
    GLint vp[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], x);
    EXPECT_EQ(vp[1], y);
    EXPECT_EQ(vp[2], width);
    EXPECT_EQ(vp[3], height);
    const struct {
        GLenum name;
        GLint expected;
        const char* label;
    } values[] = {
        {GL_CURRENT_PROGRAM, 0, "program"},
        {GL_VERTEX_ARRAY_BINDING, 0, "vertex array"},
        {GL_ARRAY_BUFFER_BINDING, 0, "array buffer"},
        {GL_PIXEL_PACK_BUFFER_BINDING, 0, "pixel pack buffer"},
        {GL_PIXEL_UNPACK_BUFFER_BINDING, 0, "pixel unpack buffer"},
        {GL_ACTIVE_TEXTURE, GL_TEXTURE0, "active texture"},
        {GL_BLEND_SRC_RGB, GL_ONE, "blend src rgb"},
        {GL_BLEND_SRC_ALPHA, GL_ONE, "blend src alpha"},
        {GL_BLEND_DST_RGB, GL_ZERO, "blend dst rgb"},
        {GL_BLEND_DST_ALPHA, GL_ZERO, "blend dst alpha"},
        {GL_BLEND_EQUATION_RGB, GL_FUNC_ADD, "blend equation rgb"},
        {GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD, "blend equation alpha"},
    };
    for (const auto& value : values) {
        // Reset before each query: a rejected glGetIntegerv leaves v alone, and -1 matches no
        // expected value here.
        v = -1;
        glGetIntegerv(value.name, &v);
        EXPECT_EQ(v, value.expected) << value.label;
    }
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    // GL_TEXTURE_BINDING_2D answers for the active unit only, so each unit is selected in turn.
    // The active unit itself was compared above, before this loop changes it.
    for (int unit = 0; unit < 8; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        v = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
        EXPECT_EQ(v, 0) << "texture unit " << unit;
    }
    // The loop ends on unit 7; going back to unit 0 keeps the check from leaving state that a
    // later check would report.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Puts the state a plugin must not depend on (and must undo) into place.
inline void disturbState() {
    // Each setting contradicts the neutral table: source factor GL_SRC_ALPHA against GL_ONE,
    // destination GL_ONE against GL_ZERO, unit 3 against unit 0.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glActiveTexture(GL_TEXTURE3);
}

}  // namespace glcheck
