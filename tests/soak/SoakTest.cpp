// Long runs through the black-box host, the way a VJ's set goes: thousands of frames with values
// changing under the plugin, resizes, input coming and going, a second instance appearing and
// disappearing, and plain instantiate/deinstantiate cycles. What must hold throughout: no GL
// error, no error message, every GL object and thread the plugin made gone after teardown, and
// resident memory flat once warmed up.
//
// SENTRYLUME_SOAK=long selects the long form (ctest label "soak"); anything else the short one
// ("soak-short"). SENTRYLUME_SOAK_FRAMES and SENTRYLUME_SOAK_SEED override frames and seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/soak/GlObjectCensus.h"
#include "tests/soak/ProcessStats.h"
#include "tests/soak/SoakChaos.h"
#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with macros, Clang through __has_feature, which is tested in a
// nested #if because other compilers could not parse it. Sanitizers keep extra memory of their
// own, so the resident memory limits are left out under them.
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif

namespace {

using ffglhost::FfglHost;
using ffglhost::InputTexture;

// These defaults are the short form; plan() replaces them from the environment.
struct SoakPlan {
    int frames = 600;
    int cycles = 12;
    std::uint64_t seed = 0x5EED5EEDull;
};

// The mode is applied first and the single overrides after it, so they win in both forms. The
// frame override leaves the number of cycles alone.
SoakPlan plan() {
    SoakPlan p;
    const char* mode = std::getenv("SENTRYLUME_SOAK");
    if (mode && std::strcmp(mode, "long") == 0) {
        p.frames = 20000;
        p.cycles = 150;
    }
    // Text that is not a number reads as 0 and ends up at the minimum of 10 frames.
    if (const char* f = std::getenv("SENTRYLUME_SOAK_FRAMES")) p.frames = std::max(10, std::atoi(f));
    // Base 0 accepts a 0x prefix, so a seed can be given in hexadecimal.
    if (const char* s = std::getenv("SENTRYLUME_SOAK_SEED")) p.seed = std::strtoull(s, nullptr, 0);
    return p;
}

// Messages that mean something went wrong; the atlas reset is ordinary life.
bool isErrorMessage(const std::string& m) {
    // Matches parts of a message, with case mattering; one hit is enough.
    static const char* const kBad[] = {"GL error",       "compile failed",  "link failed",   "fbo incomplete",
                                       "GL init failed", "glewInit failed", "failed to load"};
    for (const char* b : kBad)
        if (m.find(b) != std::string::npos) return true;
    return false;
}

// A picture with bright blocks moving over a dark field, so motion detection finds targets.
class MovingInput {
public:
    // Allocates the pixels and the texture once; frame() only rewrites their content. The
    // description kept here carries both the picture size and the hardware size.
    void create(int w, int h, int hardwareW, int hardwareH) {
        width_ = w;
        height_ = h;
        // The cast comes first so that the product is computed as size_t and not as int.
        pixels_.assign(static_cast<std::size_t>(w) * h * 4, 0);
        texture_ = testgl::makeTexture(w, h, pixels_, hardwareW, hardwareH);
        desc_ = InputTexture{texture_, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                             static_cast<std::uint32_t>(hardwareW), static_cast<std::uint32_t>(hardwareH)};
    }
    void release() {
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
    // Draws picture n and uploads it. The sine and cosine terms stay between 0.05 and 0.95 and
    // scale the room left beside the block, so blocks cannot leave the picture and the pixel loop
    // needs no bounds check. At 160 pixels wide, block 0 is 20 wide with 140 to move in, and frame
    // 0 puts it at x = 70. The returned pointer refers to a member, so it is valid only while this
    // object lives.
    const InputTexture* frame(int n) {
        std::fill(pixels_.begin(), pixels_.end(), 20);
        for (int b = 0; b < 3; ++b) {
            const int bw = width_ / 8 + b * 3, bh = height_ / 3;
            const int x0 = static_cast<int>((0.5 + 0.45 * std::sin(n * 0.05 + b * 2.1)) * (width_ - bw));
            const int y0 = static_cast<int>((0.5 + 0.45 * std::cos(n * 0.035 + b)) * (height_ - bh));
            for (int y = y0; y < y0 + bh; ++y)
                for (int x = x0; x < x0 + bw; ++x) {
                    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
                    p[0] = 250;
                    p[1] = static_cast<std::uint8_t>(80 * b);
                    p[2] = 200;
                    p[3] = 255;
                }
        }
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Overwrites just the picture's corner of the texture; the padding of a larger hardware
        // size stays as it was.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return &desc_;
    }

private:
    int width_ = 0, height_ = 0;
    GLuint texture_ = 0;
    std::vector<std::uint8_t> pixels_;
    InputTexture desc_;
};

// Gives each test a loaded plugin, a target, two inputs of different size and a fresh count of GL
// objects and threads. The tests then compare their end state with that starting point.
class Soak : public ::testing::Test {
protected:
    // One host serves all tests and is never deleted, so the plugin is loaded only once.
    static FfglHost& host() {
        static FfglHost* h = new FfglHost();
        return *h;
    }

    void SetUp() override {
        ASSERT_NE(testgl::sharedContext(), nullptr);
        if (!host().loaded()) {
            ASSERT_TRUE(host().load(SENTRYLUME_PLUGIN_PATH)) << host().error();
        }
        host().setLogCapture(true);
        params_ = host().describeParams();
        // The number is fixed here on purpose: adding or removing a parameter has to be followed
        // by a change to this line.
        ASSERT_EQ(params_.size(), 49u);
        labelText_ = host().findParam("Label Text");
        ASSERT_GE(labelText_, 0);
        target_.create(640, 360);
        inputs_[0].create(160, 90, 0, 0);
        inputs_[1].create(200, 120, 256, 128);

        // One life before counting: the plugin loads its GL entry points on first use, which would
        // overwrite the counting wrappers.
        FFInstanceID warm = host().instantiate(32, 18);
        // Must be checked before the frame call, as the rest of the setup relies on this instance
        // having gone through its full life.
        ASSERT_NE(warm, nullptr);
        host().processFrame(warm, nullptr, target_.fbo);
        ASSERT_EQ(host().deinstantiate(warm), FF_SUCCESS);
        glFinish();
        // The order matters: the wrappers go in first, then the reset drops whatever was noted so
        // far. In a second test the wrappers are already in place, and the inputs and target just
        // created would otherwise count as left over.
        soak::GlObjectCensus::install();
        soak::GlObjectCensus::reset();
        // Taken after the warm-up life, so threads that stay behind after first use belong to the
        // baseline and are not blamed on a test.
        baselineThreads_ = soak::threadCount();
        host().clearLogs();
    }

    // Frees what SetUp made before the reset; the census does not know these names and ignores
    // their deletion. The loop empties the GL error queue so that an old error cannot fail the
    // next test.
    void TearDown() override {
        inputs_[0].release();
        inputs_[1].release();
        target_.release();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // Drains the log capture, failing on any error message.
    void checkLogs(int frame) {
        for (const std::string& m : host().logs()) {
            // A full atlas is only counted for the final printout, not treated as a failure.
            if (m.find("atlas full") != std::string::npos) ++atlasResets_;
            EXPECT_FALSE(isErrorMessage(m)) << "frame " << frame << ": " << m;
        }
        // Without this the next call would judge and count the same messages again.
        host().clearLogs();
    }

    // Picks one parameter of any type and sends it a random value. Text goes through setText,
    // everything else through setFloat, and the plugin must accept even NaN and out-of-range
    // values with FF_SUCCESS.
    void setRandomValue(FFInstanceID id, soak::SoakChaos& chaos) {
        const ffglhost::ParamDesc& p = params_[chaos.below(static_cast<std::uint32_t>(params_.size()))];
        if (p.ffglType == FF_TYPE_TEXT) {
            const std::string text = chaos.labelText();
            EXPECT_EQ(host().setText(id, p.index, text.c_str()), FF_SUCCESS);
        } else {
            EXPECT_EQ(host().setFloat(id, p.index, chaos.value(p)), FF_SUCCESS) << p.name;
        }
    }

    // Walks the looks and detect modes in turn, so every pairing gets frames of its own.
    void setScene(FFInstanceID id, int scene) {
        // The look changes with every scene, the detect mode once all looks have had a turn, and
        // the background every third scene. With four looks, for example, scene 5 would use look
        // 1, detect mode 1 and background 1.
        const ffglhost::ParamDesc* look = nullptr;
        const ffglhost::ParamDesc* detect = nullptr;
        const ffglhost::ParamDesc* background = nullptr;
        for (const auto& p : params_) {
            if (p.name == "Look") look = &p;
            if (p.name == "Detect") detect = &p;
            if (p.name == "Background") background = &p;
        }
        // A failed assertion leaves only this helper; the frame loop notices it through
        // HasFatalFailure.
        ASSERT_TRUE(look && detect && background);
        // The remainder wraps the scene number around the list, which needs at least one entry.
        const auto pick = [](const ffglhost::ParamDesc& p, int k) {
            return p.optionValues[static_cast<std::size_t>(k) % p.optionValues.size()];
        };
        host().setFloat(id, look->index, pick(*look, scene));
        host().setFloat(id, detect->index, pick(*detect, scene / static_cast<int>(look->optionValues.size())));
        host().setFloat(id, background->index, pick(*background, scene / 3));
    }

    std::vector<ffglhost::ParamDesc> params_;
    int labelText_ = -1;
    testgl::Framebuffer target_;
    MovingInput inputs_[2];
    // Thread count after the warm-up life; each teardown has to come back to it.
    int baselineThreads_ = 0;
    int atlasResets_ = 0;
};

// Instance a lives through the whole run while b comes and goes. Each frame changes some values,
// draws and checks for GL errors, and every fiftieth also samples logs, threads and memory. Leaks
// are judged only after both instances are gone.
TEST_F(Soak, FramesWithChangingValuesSizesInputsAndASecondInstance) {
    const SoakPlan p = plan();
    soak::SoakChaos chaos(p.seed);
    std::printf("[soak] seed 0x%llx, %d frames\n", static_cast<unsigned long long>(p.seed), p.frames);

    FFInstanceID a = host().instantiate(320, 180);
    ASSERT_NE(a, nullptr);
    FFInstanceID b = nullptr;
    // Memory is first sampled as warm at the next multiple of 50 from here: with 600 frames this
    // is 120, so the sample falls on frame 150.
    const int warmUpEnd = p.frames / 5;
    std::size_t rssWarm = 0, rssPeak = 0, rssStart = soak::residentBytes();
    int framesRun = 0, peakThreads = soak::threadCount(), instancesMade = 1;
    std::string rssTrail;  // MiB every tenth of the run
    double barPhase = 0.0;

    for (int f = 0; f < p.frames; ++f) {
        // A scene lasts 120 frames, so the short form of 600 frames sees scenes 0 to 4.
        if (f % 120 == 0) setScene(a, f / 120);
        // Every third frame sends one to three random values. While b exists, about a third of
        // them go to b, the others to a.
        if (f % 3 == 0)
            for (std::uint32_t k = 0, n = 1 + chaos.below(3); k < n; ++k)
                setRandomValue(chaos.chance(3) && b ? b : a, chaos);
        if (chaos.chance(150)) {
            const soak::Viewport v = chaos.viewport();
            EXPECT_EQ(host().resize(a, v.width, v.height, chaos.below(4), chaos.below(4)), FF_SUCCESS);
        }
        barPhase += 0.02;
        // About one frame in 60 sends a wild beat: a tempo that is NaN or far out of range, and a
        // bar phase that is infinite or negative.
        if (chaos.chance(60))
            host().setBeatInfo(a, chaos.chance(2) ? NAN : chaos.uniform(-50.0f, 2000.0f),
                               chaos.chance(2) ? INFINITY : -3.7f);
        else
            host().setBeatInfo(a, 128.0f, static_cast<float>(barPhase));

        // Toggles b at frames 125, 375, 625 and so on. In the short form it therefore exists from
        // frame 125 up to 374.
        if (f % 250 == 125) {
            if (b) {
                EXPECT_EQ(host().deinstantiate(b), FF_SUCCESS);
                b = nullptr;
            } else {
                const soak::Viewport v = chaos.viewport();
                b = host().instantiate(v.width, v.height);
                EXPECT_NE(b, nullptr);
                ++instancesMade;
            }
        }

        // One frame in five has no input. The others take the two textures in turn, 400 frames
        // each, which also switches between the two input sizes.
        const InputTexture* input = chaos.chance(5) ? nullptr : inputs_[(f / 400) % 2].frame(f);
        ASSERT_EQ(host().processFrame(a, input, target_.fbo), FF_SUCCESS) << "frame " << f;
        if (b) {
            // Half the time b gets the same input as a, so both instances read one texture within
            // a frame.
            ASSERT_EQ(host().processFrame(b, chaos.chance(2) ? input : nullptr, target_.fbo), FF_SUCCESS)
                << "frame " << f;
        }
        // Checked once after both instances have drawn, so an error may come from either of them.
        const GLenum error = glGetError();
        ASSERT_EQ(error, static_cast<GLenum>(GL_NO_ERROR))
            << "GL error 0x" << std::hex << error << " after frame " << std::dec << f;
        ++framesRun;

        if (f % 50 == 0) {
            checkLogs(f);
            peakThreads = std::max(peakThreads, soak::threadCount());
            const std::size_t rss = soak::residentBytes();
            rssPeak = std::max(rssPeak, rss);
            // Zero means the warm sample has not been taken yet. glFinish first lets queued GL
            // work complete, so the reading does not depend on how much was still waiting.
            if (f >= warmUpEnd && rssWarm == 0) {
                glFinish();
                rssWarm = soak::residentBytes();
            }
            // This runs only at multiples of 50, so a tenth of the run is rounded down to such a
            // multiple: 600 frames give a step of 50, 20000 give 2000. Shifting by 20 bits turns
            // bytes into whole MiB.
            if (f > 0 && f % (std::max(p.frames / 10, 50) / 50 * 50) == 0) rssTrail += " " + std::to_string(rss >> 20);
        }
        // Fatal assertions in the helpers return only from those helpers, so the loop has to look
        // for them itself.
        if (::testing::Test::HasFatalFailure()) return;
    }
    glFinish();
    // Read before teardown, so that it compares with the warm sample, which was also taken with a
    // live instance.
    const std::size_t rssEnd = soak::residentBytes();
    EXPECT_EQ(host().deinstantiate(a), FF_SUCCESS);
    if (b) {
        EXPECT_EQ(host().deinstantiate(b), FF_SUCCESS);
    }
    glFinish();
    checkLogs(p.frames);

    // Taken after both instances are gone and GL has finished, so a name still alive here was left
    // behind.
    const soak::GlObjectTally gl = soak::GlObjectCensus::total();
    const int threadsAfter = soak::threadCount();
    std::printf(
        "[soak] frames run %d (instance A) with %d instances made; RSS start %.1f MiB, after warm-up %.1f MiB, "
        "end %.1f MiB, peak %.1f MiB\n",
        framesRun, instancesMade, rssStart / soak::kMiB, rssWarm / soak::kMiB, rssEnd / soak::kMiB,
        rssPeak / soak::kMiB);
    std::printf("[soak] RSS trail (MiB):%s\n", rssTrail.c_str());
    std::printf("[soak] GL objects %zu created, %zu deleted, %zu left: %s\n", gl.created, gl.deleted, gl.alive,
                soak::GlObjectCensus::report().c_str());
    std::printf("[soak] threads: %d before, peak %d, %d after teardown; atlas resets %d\n", baselineThreads_,
                peakThreads, threadsAfter, atlasResets_);

    // Checked before the totals are trusted: if the wrappers had been replaced, zero objects left
    // would prove nothing.
    EXPECT_TRUE(soak::GlObjectCensus::installed()) << "someone re-ran glewInit; the counts are incomplete";
    // Guards against an empty count, which would pass the next check without having seen a single
    // object.
    EXPECT_GT(gl.created, 0u);
    EXPECT_EQ(gl.alive, 0u) << soak::GlObjectCensus::report();
    EXPECT_EQ(threadsAfter, baselineThreads_);
#ifndef SOAK_SANITIZED
    // Flat after warm-up: what growth remains is allocator and driver noise, not per-frame leaks.
    EXPECT_LT(static_cast<double>(rssEnd) - static_cast<double>(rssWarm), 48.0 * soak::kMiB)
        << "resident memory grew from " << rssWarm / soak::kMiB << " to " << rssEnd / soak::kMiB << " MiB";
#endif
}

// Repeats short lives, often with two instances at once, and checks after every cycle that objects
// and threads are back to the start. A leak is thus reported with the cycle that caused it.
TEST_F(Soak, InstantiateDeinstantiateCycles) {
    const SoakPlan p = plan();
    // Mixing a constant into the seed gives this test a random stream different from that of the
    // frame test.
    soak::SoakChaos chaos(p.seed ^ 0xC1C1Eull);
    std::printf("[soak] seed 0x%llx, %d cycles\n", static_cast<unsigned long long>(p.seed ^ 0xC1C1Eull), p.cycles);
    std::size_t rssWarm = 0, rssEnd = 0;
    for (int c = 0; c < p.cycles; ++c) {
        // Both sizes are drawn even when the second instance is not made.
        const soak::Viewport v1 = chaos.viewport(), v2 = chaos.viewport();
        FFInstanceID one = host().instantiate(v1.width, v1.height);
        FFInstanceID two = chaos.chance(2) ? host().instantiate(v2.width, v2.height) : nullptr;
        ASSERT_NE(one, nullptr);
        host().setText(one, static_cast<unsigned>(labelText_), chaos.labelText().c_str());
        // Draws zero to three frames, so some instances are torn down without ever having drawn.
        for (int f = 0, n = static_cast<int>(chaos.below(4)); f < n; ++f) {
            EXPECT_EQ(host().processFrame(one, inputs_[0].frame(f), target_.fbo), FF_SUCCESS);
            if (two) {
                EXPECT_EQ(host().processFrame(two, nullptr, target_.fbo), FF_SUCCESS);
            }
        }
        // Either order of teardown.
        if (two && chaos.chance(2)) std::swap(one, two);
        // After a swap, one may hold the second instance, so the teardown order varies while both
        // are still released exactly once.
        EXPECT_EQ(host().deinstantiate(one), FF_SUCCESS);
        if (two) {
            EXPECT_EQ(host().deinstantiate(two), FF_SUCCESS);
        }
        glFinish();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "cycle " << c;
        // Nothing may survive between cycles, not even objects that a later instance could have
        // used again.
        ASSERT_EQ(soak::GlObjectCensus::total().alive, 0u) << "cycle " << c << ": " << soak::GlObjectCensus::report();
        ASSERT_EQ(soak::threadCount(), baselineThreads_) << "cycle " << c;
        checkLogs(c);
        // The first quarter serves as warm-up: with 12 cycles the sample is taken at the end of
        // cycle 3, after four lives.
        if (c == p.cycles / 4) rssWarm = soak::residentBytes();
    }
    rssEnd = soak::residentBytes();
    const soak::GlObjectTally gl = soak::GlObjectCensus::total();
    std::printf("[soak] %d cycles; RSS after warm-up %.1f MiB, end %.1f MiB; GL objects %zu created, %zu deleted\n",
                p.cycles, rssWarm / soak::kMiB, rssEnd / soak::kMiB, gl.created, gl.deleted);
    // The zero counts in the loop mean something only if the wrappers were still in place at the
    // end.
    EXPECT_TRUE(soak::GlObjectCensus::installed());
#ifndef SOAK_SANITIZED
    // Both readings are taken with no instance alive, so the difference is what the cycles in
    // between left behind; up to 48 MiB is tolerated.
    EXPECT_LT(static_cast<double>(rssEnd) - static_cast<double>(rssWarm), 48.0 * soak::kMiB);
#endif
}

}  // namespace
