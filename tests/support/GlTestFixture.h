// Makes the shared headless context current for a GL test and leaves no GL error behind.
#pragma once
#include <gtest/gtest.h>

#include "tools/headless/HeadlessGL.h"

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        testgl::HeadlessGL* gl = testgl::sharedContext();
        ASSERT_NE(gl, nullptr) << "no headless GL context";
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        if (testgl::sharedContext()) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
};
