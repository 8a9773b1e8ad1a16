// The built plugin loaded once per executable, and a target standing in for the host's
// framebuffer. The boundary suite talks to the plugin only through plugMain.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace boundary {

inline ffglhost::FfglHost& host() {
    static ffglhost::FfglHost* h = [] {
        auto* created = new ffglhost::FfglHost();
        created->load(SENTRYLUME_PLUGIN_PATH);
        return created;
    }();
    return *h;
}

inline bool isFail(const FFMixed& r) { return reinterpret_cast<std::uintptr_t>(r.PointerValue) == FF_FAIL; }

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
        ffglhost::FfglHost::clearLogs();
        drainGLErrors();
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
    }
};

}  // namespace boundary
