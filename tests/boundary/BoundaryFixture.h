// The built plugin loaded once per executable, and a target standing in for the host's
// framebuffer. The boundary suite talks to the plugin only through plugMain.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/BuiltPlugin.h"
#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace boundary {

using builtplugin::host;
using builtplugin::isFail;

inline void drainGLErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

struct HostBoundary : ::testing::Test {
    testgl::Framebuffer target;
    void SetUp() override {
        ASSERT_TRUE(host().loaded()) << host().error();
        ASSERT_NE(testgl::sharedContext(), nullptr);
        target.create(96, 54);
        host().clearLogs();
        drainGLErrors();
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
    }
};

}  // namespace boundary
