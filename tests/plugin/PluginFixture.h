// The built plugin (loaded once per test executable) and a GL target standing in for the host's
// framebuffer.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/BuiltPlugin.h"
#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace plugintest {

using builtplugin::host;

struct PluginGL : ::testing::Test {
    testgl::Framebuffer target;
    void SetUp() override {
        ASSERT_TRUE(host().loaded()) << host().error();
        ASSERT_NE(testgl::sharedContext(), nullptr);
        target.create(96, 54);
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, 96, 54);
        host().clearLogs();
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
    }
};

}  // namespace plugintest
