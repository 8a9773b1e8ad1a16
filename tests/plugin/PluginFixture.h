// Loads the built plugin once per test executable and keeps a GL target standing in for the
// host's framebuffer.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace plugintest {

inline ffglhost::FfglHost& host() {
    static ffglhost::FfglHost* h = [] {
        auto* created = new ffglhost::FfglHost();
        created->load(SENTRYLUME_PLUGIN_PATH);
        return created;
    }();
    return *h;
}

struct PluginGL : ::testing::Test {
    testgl::Framebuffer target;
    void SetUp() override {
        ASSERT_TRUE(host().loaded()) << host().error();
        ASSERT_NE(testgl::sharedContext(), nullptr);
        target.create(96, 54);
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, 96, 54);
        ffglhost::FfglHost::clearLogs();
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
    }
};

}  // namespace plugintest
