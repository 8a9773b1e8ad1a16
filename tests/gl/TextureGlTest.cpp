/*
 * Checks how textures and render targets allocate, keep and release their storage, by asking GL
 * for sizes, formats and pixels. The central rule is that ensure can be called repeatedly: it
 * reallocates when size or format differs from the recorded values and otherwise leaves the
 * contents alone. The render target adds a framebuffer around a colour texture, and is emptied if
 * that framebuffer is incomplete. The query helpers leave no 2D texture bound on the active unit,
 * so a test that needs the binding makes it again.
 */
#include <string>
#include <vector>

#include "gl/RenderTarget.h"
#include "gl/Texture2D.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

// Reads level 0 and then binds 0 instead of restoring the caller's texture, so call it only where
// the current binding no longer matters.
GLint levelParameter(GLuint texture, GLenum what) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

GLint textureParameter(GLuint texture, GLenum what) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// RGBA8 pixel (x, y) of the currently bound framebuffer.
std::vector<unsigned char> pixelAt(int x, int y) {
    // One RGBA8 pixel is a single row of four bytes, so pack alignment cannot add padding that
    // overruns the vector. The y coordinate counts from the bottom.
    std::vector<unsigned char> rgba(4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

using TextureTest = GlTest;
using RenderTargetTest = GlTest;

// A plain TEST without the GL fixture, as only the mapping from format to format is examined.
TEST(PixelTransfer, FollowsTheInternalFormat) {
    struct Case {
        GLenum internal, format, type;
    };
    // Half-float formats are transferred as GL_FLOAT: the CPU side supplies 32-bit floats and GL
    // converts them. The sRGB format travels as ordinary RGBA bytes.
    const Case cases[] = {
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE},     {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {GL_R16F, GL_RED, GL_FLOAT},           {GL_R32F, GL_RED, GL_FLOAT},
        {GL_RG16F, GL_RG, GL_FLOAT},           {GL_RG32F, GL_RG, GL_FLOAT},
        {GL_RGBA16F, GL_RGBA, GL_FLOAT},       {GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    };
    for (const Case& c : cases) {
        const PixelTransfer t = pixelTransferFor(c.internal);
        EXPECT_EQ(t.format, c.format) << std::hex << c.internal;
        EXPECT_EQ(t.type, c.type) << std::hex << c.internal;
    }
}

TEST_F(TextureTest, EnsureAllocatesOnlyOnSizeOrFormatChange) {
    Texture2D tex;
    // The result says whether storage was allocated, not whether the texture is usable, so false
    // on the repeated call below is the normal steady case.
    EXPECT_TRUE(tex.ensure(64, 32, GL_R8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    const GLuint name = tex.texture;
    EXPECT_FALSE(tex.ensure(64, 32, GL_R8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    EXPECT_TRUE(tex.ensure(64, 32, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
    // One texel of extra width is enough to reallocate; the size must match exactly.
    EXPECT_TRUE(tex.ensure(65, 32, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
    EXPECT_EQ(tex.texture, name);  // the name is kept, only storage changes
    EXPECT_EQ(levelParameter(tex.texture, GL_TEXTURE_WIDTH), 65);
    EXPECT_EQ(levelParameter(tex.texture, GL_TEXTURE_INTERNAL_FORMAT), GL_R16F);
    tex.release();
    EXPECT_EQ(tex.texture, 0u);
    EXPECT_EQ(tex.width, 0);
    EXPECT_EQ(tex.height, 0);
    // The size and format equal those before release, so true here shows that release also forgot
    // the recorded size.
    EXPECT_TRUE(tex.ensure(65, 32, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE));  // allocates again
    tex.release();
    tex.release();  // harmless twice
}

TEST_F(TextureTest, FilterOnlyChangeIsIgnored) {
    Texture2D tex;
    tex.ensure(8, 8, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE);
    // Filter and wrap take no part in the comparison. With size and format equal, the call returns
    // early and the values from the first ensure stay.
    EXPECT_FALSE(tex.ensure(8, 8, GL_RGBA8, GL_LINEAR, GL_REPEAT));
    EXPECT_EQ(textureParameter(tex.texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(tex.texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(tex.texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    tex.release();
}

TEST_F(TextureTest, MipmappedMinFilterGetsLinearMagFilter) {
    Texture2D tex;
    tex.ensure(8, 8, GL_RGBA8, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT);
    EXPECT_EQ(textureParameter(tex.texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    // GL accepts only GL_NEAREST or GL_LINEAR for magnification, so the mipmapped filter cannot
    // simply be passed on to both parameters.
    EXPECT_EQ(textureParameter(tex.texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(tex.texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    tex.release();
}

// Rows of an odd byte width arrive whole whatever alignment was left before: the upload helper
// owns it.
TEST_F(TextureTest, UploadsTakeTightlyPackedRowsOfAnyWidth) {
    Texture2D tex;
    tex.ensure(3, 2, GL_R8, GL_NEAREST, GL_CLAMP_TO_EDGE);
    const unsigned char rows[6] = {1, 2, 3, 4, 5, 6};
    // With alignment 4 a row of 3 bytes takes up 4, so the second row would start at rows[4] and
    // yield 5, 6 and a byte past the array instead of 4, 5, 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // GL's initial value, which would skip a byte per row
    bindTextureForUpload(tex.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, 2, GL_RED, GL_UNSIGNED_BYTE, rows);
    EXPECT_EQ(textureParameter(tex.texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    unsigned char back[6] = {};
    // Bound again because textureParameter above left 0 bound.
    glBindTexture(GL_TEXTURE_2D, tex.texture);
    // Reading back needs tight rows too: at alignment 4 the second row would be written to back[4]
    // through back[6], one past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, back);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], rows[i]) << i;
    tex.release();
}

TEST_F(TextureTest, NonPositiveSizesBecomeOneByOne) {
    Texture2D tex;
    for (int size : {0, -5}) {
        tex.ensure(size, size, GL_R8, GL_LINEAR, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(tex.width, 1);
        EXPECT_EQ(tex.height, 1);
        EXPECT_EQ(levelParameter(tex.texture, GL_TEXTURE_WIDTH), 1);
        EXPECT_EQ(levelParameter(tex.texture, GL_TEXTURE_HEIGHT), 1);
    }
    // An explicit 1x1 request matches, so the recorded size is the clamped one. If -5 were
    // recorded instead, a caller with a bad size would compare against a size the texture does not
    // have.
    EXPECT_FALSE(tex.ensure(1, 1, GL_R8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    tex.release();
}

TEST_F(RenderTargetTest, SameSizeEnsureKeepsContentAndResizeClears) {
    RenderTarget target;
    // Unlike Texture2D::ensure, true here means that the target is usable, whether or not anything
    // was allocated.
    ASSERT_TRUE(target.ensure(16, 8, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE));
    EXPECT_NE(target.framebuffer, 0u);
    // Binding also sets the viewport to the target's size, so callers need not do so before
    // drawing.
    target.bind();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 8);
    // Red marks the contents, and it also stays behind as the context's clear colour, which the
    // resize below must not clear with.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Steady size: usable, nothing bound, nothing cleared.
    EXPECT_TRUE(target.ensure(16, 8, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    // The starting -1 cannot be mistaken for the expected binding 0.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    target.bind();
    EXPECT_EQ(pixelAt(3, 3), (std::vector<unsigned char>{255, 0, 0, 255}));

    // New size: reallocated, left bound and cleared to transparent black.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_TRUE(target.ensure(32, 8, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE));
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), target.framebuffer);
    EXPECT_EQ(pixelAt(3, 3), (std::vector<unsigned char>{0, 0, 0, 0}));
    // Starts at opaque white, so the alpha of 0 must come from GL. Red was set earlier with alpha
    // 1, which shows that ensure changed the clear colour and did not put it back.
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 0.0f);
    EXPECT_EQ(target.width(), 32);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target.release();
    EXPECT_EQ(target.framebuffer, 0u);
    EXPECT_EQ(target.color.texture, 0u);
    EXPECT_EQ(target.width(), 0);
    target.release();
}

TEST_F(RenderTargetTest, FloatTargetIsUsable) {
    RenderTarget target;
    EXPECT_TRUE(target.ensure(4, 4, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
    // The first ensure allocates and leaves the target bound, so it is unbound before release.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target.release();
}

TEST_F(RenderTargetTest, IncompleteTargetIsLoggedAndEmptied) {
    // Shared-exponent storage is not colour-renderable in a 4.1 core context.
    LogCapture log;
    RenderTarget target;
    EXPECT_FALSE(target.ensure(4, 4, GL_RGB9_E5, GL_NEAREST, GL_CLAMP_TO_EDGE));
    // Drains any errors raised by the rejected format, so they are not blamed on the calls that
    // follow.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(target.framebuffer, 0u);
    EXPECT_EQ(target.color.texture, 0u);
    EXPECT_EQ(target.width(), 0);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // A failed ensure must not leave its discarded framebuffer bound; later drawing goes to
    // framebuffer 0.
    EXPECT_EQ(bound, 0);
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 tests only the start of the line, since the text after the prefix
    // varies with the failure.
    EXPECT_EQ(log.lines()[0].rfind(LogCapture::prefix(msg::kFramebufferIncomplete), 0), 0u) << log.lines()[0];
    // The message carries the size and the internal format in hex; 0x8c3d is GL_RGB9_E5.
    EXPECT_NE(log.lines()[0].find("(4x4 fmt 0x8c3d)"), std::string::npos) << log.lines()[0];
    // The next ensure starts from scratch.
    EXPECT_TRUE(target.ensure(4, 4, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target.release();
}

}  // namespace
