// Life-cycle calls out of order: library de-initialised and initialised again between
// instances, log callbacks swapped and cleared while instances log, instances torn down in any
// order. Each gets a clear result and leaves the plugin usable; under ASan, no leak.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/boundary/BoundaryFixture.h"

namespace {

using boundary::host;
using boundary::HostBoundary;

TEST_F(HostBoundary, DeinitialiseInstantiateAgainAndTearDownInAnyOrder) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        FFInstanceID a = host().instantiate(96, 54);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(host().deinitialise(), FF_SUCCESS);
        // The prototype is gone; instantiation brings it back.
        FFInstanceID b = host().instantiate(48, 27);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(host().processFrame(a, nullptr, target.fbo), FF_SUCCESS);
        EXPECT_EQ(host().processFrame(b, nullptr, target.fbo), FF_SUCCESS);
        EXPECT_EQ(host().deinstantiate(round % 2 ? a : b), FF_SUCCESS);
        EXPECT_EQ(host().deinitialise(), FF_SUCCESS);
        EXPECT_EQ(host().deinstantiate(round % 2 ? b : a), FF_SUCCESS);
        EXPECT_EQ(host().deinstantiate(a), FF_FAIL);
        EXPECT_EQ(host().deinstantiate(b), FF_FAIL);
        EXPECT_EQ(host().initialise(), FF_SUCCESS);
    }
    EXPECT_EQ(host().paramCount(), 49);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(HostBoundary, LogCallbackClearedWhileAnInstanceFails) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    host().setLogCapture(false);  // the plugin now holds a null callback
    const std::uint32_t huge = 1u << 20;
    EXPECT_EQ(host().resize(id, huge, huge), FF_SUCCESS);
    host().setOption(id, "Look", "Ink Trails");
    host().processFrame(id, nullptr, target.fbo);  // may log; must not call a null callback
    boundary::drainGLErrors();
    host().setLogCapture(true);
    EXPECT_TRUE(host().logs().empty());
    EXPECT_EQ(host().resize(id, 96, 54), FF_SUCCESS);
    EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

}  // namespace
