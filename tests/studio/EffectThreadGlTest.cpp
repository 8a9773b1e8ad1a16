// The effect thread beside a "window": two headless contexts sharing their textures, the effect's
// on its own thread. The window's side never waits for a frame, shows the newest finished one,
// and what it posts reaches the effect in order before its next frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tools/headless/HeadlessGL.h"
#include "tools/studio/EffectThread.h"

namespace {

using studio::EffectThread;

// The "window": the shared test context, plus a second context in its share group for the
// effect thread.
class EffectThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = testgl::sharedContext();
        ASSERT_NE(window_, nullptr) << "no headless GL";
        ASSERT_TRUE(effectContext_.create(window_)) << effectContext_.error();
        effectContext_.releaseCurrent();
        ASSERT_TRUE(window_->makeCurrent());
        std::string error;
        ASSERT_TRUE(effect_.start(
            {[this] { return effectContext_.makeCurrent(); }, [this] { effectContext_.releaseCurrent(); }}, error))
            << error;
    }
    void TearDown() override {
        effect_.stop();
        if (readFbo_) glDeleteFramebuffers(1, &readFbo_);
    }

    // Each frame is one flat grey of the current level, drawn on the effect thread.
    void drawLevels() {
        effect_.setDraw([this](unsigned fbo, int width, int height, std::string&) {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, width, height);
            const float v = static_cast<float>(level_) / 255.0f;
            glClearColor(v, v, v, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            drawnOn_ = std::this_thread::get_id();
            return true;
        });
        effect_.setSize(16, 8);
    }

    // What the window sees of an output, read in the window's context.
    int levelOf(const EffectThread::Output& out) {
        if (!readFbo_) glGenFramebuffers(1, &readFbo_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out.texture, 0);
        unsigned char pixel[4] = {0, 0, 0, 0};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        effect_.readDone(0);
        return pixel[0];
    }

    // Acquires until an output newer than `after` arrives (at most ten seconds).
    EffectThread::Output next(long after) {
        for (int i = 0; i < 1000; ++i) {
            const EffectThread::Output out = effect_.acquire();
            if (out.texture && out.serial > after) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    testgl::HeadlessGL* window_ = nullptr;
    testgl::HeadlessGL effectContext_;
    EffectThread effect_;
    GLuint readFbo_ = 0;
    int level_ = 0;  // the effect thread's, set only through its queue
    std::thread::id drawnOn_;
};

TEST_F(EffectThreadTest, TheWindowShowsTheNewestFinishedFrameWithoutWaiting) {
    // A frame takes half a second: the window's first look finds nothing finished yet, where
    // waiting for the effect would have found the frame.
    effect_.setExtraDelay(0.5);
    effect_.post([this] { level_ = 60; });
    drawLevels();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(effect_.acquire().texture, 0u);

    EffectThread::Output first = next(0);
    ASSERT_NE(first.texture, 0u) << effect_.error();
    EXPECT_EQ(first.width, 16);
    EXPECT_EQ(first.height, 8);
    EXPECT_EQ(levelOf(first), 60);
    EXPECT_NE(drawnOn_, std::this_thread::get_id());

    // A change posted now shows in a later frame, and the window keeps the frame it has
    // until that one is done.
    effect_.post([this] { level_ = 200; });
    effect_.setExtraDelay(0.0);
    EffectThread::Output changed = first;
    while (changed.texture && levelOf(changed) != 200) changed = next(changed.serial);
    ASSERT_NE(changed.texture, 0u);
    EXPECT_GT(changed.serial, first.serial);

    // The time per frame counts the whole frame: at least the delay it was given.
    effect_.setExtraDelay(0.1);
    const long before = effect_.stats().frames;
    EffectThread::Output out = changed;
    for (int i = 0; i < EffectThread::kStatsFrames + 1; ++i) out = next(out.serial);
    EXPECT_GE(effect_.stats().frames, before + EffectThread::kStatsFrames);
    EXPECT_GE(effect_.stats().effectMs, 90.0);
    EXPECT_GT(effect_.stats().effectFps, 0.0);
}

TEST_F(EffectThreadTest, TheNewestOfAKindReplacesOneNotYetRunAndStopCleansUpOnTheEffectThread) {
    // Held up by a call that has not returned, the thread runs none of the queue meanwhile.
    std::atomic<bool> release{false};
    effect_.post([&release] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    std::atomic<int> runs{0};
    for (int level : {10, 20, 30})
        effect_.postLatest(1, [this, &runs, level] {
            ++runs;
            level_ = level;
        });
    release = true;
    int seen = -1;
    effect_.call([this, &seen] { seen = level_; });
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(seen, 30);

    std::thread::id cleanedOn;
    effect_.stop([&cleanedOn] { cleanedOn = std::this_thread::get_id(); });
    EXPECT_FALSE(effect_.running());
    EXPECT_NE(cleanedOn, std::thread::id());
    EXPECT_NE(cleanedOn, std::this_thread::get_id());
}

}  // namespace
