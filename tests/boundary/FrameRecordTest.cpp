// Frame records as careless hosts fill them: counts that disagree with the array, missing
// entries, zero and inconsistent sizes, textures and framebuffers that do not exist. Each frame
// either draws or fails cleanly; none crashes or leaves a GL error of the plugin's making.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/boundary/BoundaryFixture.h"

namespace {

using boundary::host;
using boundary::HostBoundary;

TEST_F(HostBoundary, FrameRecordsWithMissingOrInconsistentInputs) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    std::vector<std::uint8_t> picture(32 * 16 * 4, 180);
    GLuint texture = testgl::makeTexture(32, 16, picture, 64, 32);

    FFGLTextureStruct good{32, 16, 64, 32, texture};
    FFGLTextureStruct zeroHardware{32, 16, 0, 0, texture};
    FFGLTextureStruct largerThanAllocation{4000, 3000, 64, 32, texture};
    FFGLTextureStruct zeroSize{0, 0, 0, 0, texture};
    FFGLTextureStruct noHandle{32, 16, 64, 32, 0};
    FFGLTextureStruct* goodArray[1] = {&good};
    FFGLTextureStruct* nullEntry[1] = {nullptr};
    FFGLTextureStruct* zeroHardwareArray[1] = {&zeroHardware};
    FFGLTextureStruct* largerArray[1] = {&largerThanAllocation};
    FFGLTextureStruct* zeroSizeArray[1] = {&zeroSize};
    FFGLTextureStruct* noHandleArray[1] = {&noHandle};
    const struct {
        const char* what;
        ProcessOpenGLStruct frame;
    } cases[] = {
        {"count 1, array missing", {1, nullptr, target.fbo}},
        {"count 1, entry missing", {1, nullEntry, target.fbo}},
        {"count 0 with an array", {0, goodArray, target.fbo}},
        {"count far above the array's one entry", {0xFFFFFFFFu, goodArray, target.fbo}},
        {"hardware size 0", {1, zeroHardwareArray, target.fbo}},
        {"content larger than the allocation", {1, largerArray, target.fbo}},
        {"content size 0", {1, zeroSizeArray, target.fbo}},
        {"texture name 0", {1, noHandleArray, target.fbo}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host().process(id, &c.frame), FF_SUCCESS);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
    glDeleteTextures(1, &texture);
    EXPECT_TRUE(host().logs().empty());
}

// Names the GL never made are the host's error and GL reports it as such; the plugin still
// returns from the frame, and its next frame with sane names is clean.
TEST_F(HostBoundary, TextureAndFramebufferNamesThatDoNotExist) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    FFGLTextureStruct ghost{32, 16, 32, 16, 987654u};
    FFGLTextureStruct* ghostArray[1] = {&ghost};
    ProcessOpenGLStruct ghostInput{1, ghostArray, target.fbo};
    ProcessOpenGLStruct ghostTarget{0, nullptr, 987655u};
    for (int i = 0; i < 3; ++i) {
        host().process(id, &ghostInput);
        host().process(id, &ghostTarget);
    }
    boundary::drainGLErrors();
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
    boundary::drainGLErrors();
}

}  // namespace
