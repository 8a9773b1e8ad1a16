// Viewports a host should never send: empty, wrapped to negative when read as GL's signed sizes,
// and larger than any texture the GL can make. Instantiation and resizes take them; frames either
// draw or fail cleanly, and the instance recovers once the size is sane again.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/boundary/BoundaryFixture.h"

namespace {

using boundary::host;
using boundary::HostBoundary;

TEST_F(HostBoundary, InstancesBornWithAnEmptyViewportFailFramesUntilResized) {
    FFInstanceID id = host().instantiate(0, 0);
    ASSERT_NE(id, nullptr) << "the viewport's size is not checked at instantiation";
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_FAIL);
    EXPECT_EQ(host().resize(id, 96, 54), FF_SUCCESS);
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

TEST_F(HostBoundary, SizesThatWrapNegativeFailFrames) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    const struct { std::uint32_t w, h; } sizes[] = {{0xFFFFFFFFu, 54}, {96, 0x80000000u}, {0x80000000u, 0x80000000u}};
    for (const auto& s : sizes) {
        EXPECT_EQ(host().resize(id, s.w, s.h), FF_SUCCESS);
        EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_FAIL) << s.w << "x" << s.h;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

TEST_F(HostBoundary, AViewportBeyondTheLargestTextureDoesNotCrashAndRecovers) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    // Ink Trails keeps frame-sized targets, the largest allocation the effect makes.
    ASSERT_TRUE(host().setOption(id, "Look", "Ink Trails"));
    const std::uint32_t huge = static_cast<std::uint32_t>(maxSize) + 1;
    EXPECT_EQ(host().resize(id, huge, huge), FF_SUCCESS);
    host().processFrame(id, nullptr, target.fbo);  // success or failure, but a return
    boundary::drainGLErrors();
    host().clearLogs();

    EXPECT_EQ(host().resize(id, 96, 54), FF_SUCCESS);
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(host().logs().empty()) << host().logs().front();
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

}  // namespace
