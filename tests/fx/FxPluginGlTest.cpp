// The plugin base on a real GL context: life cycle, frame records, injected clock, the
// "output stays clear" path and the neutral GL state after every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffgl/HostLog.h"
#include "fx/FxPlugin.h"
#include "gl/ShaderProgram.h"
#include "tests/plugin/GlStateCheck.h"
#include "tests/support/LogCapture.h"
#include "tools/headless/HeadlessGL.h"

namespace {

const fx::PluginDescriptor kDescriptor = {"TEST", "Probe", "Probe", "probe", "0.1", fx::kPluginKindEffect, "test"};

// A small effect that records what the base asks of it and fills the target with a colour.
class Probe : public fx::FxPlugin {
public:
    // The order of declaration fixes the indices: the text is 0, the float 1 and the colour 2 to
    // 4. setupSucceeds chooses what createGLResources reports, and so whether the base ends up
    // ready or failed.
    explicit Probe(bool setupSucceeds = true) : fx::FxPlugin(kDescriptor), setupSucceeds_(setupSucceeds) {
        words = params().addTextParam("Words", "A", "G");
        amount = params().addFloatParam("Amount", 1.5f, 0.0f, 4.0f, "G");
        color = params().addColorParam("Tint", 0.1f, 0.2f, 0.3f, "G");
    }
    // Indices returned by the registry. color is the first of three, so color + 1 is green and
    // color + 2 is blue.
    int words, amount, color;
    int created = 0, destroyed = 0, rendered = 0;
    std::vector<unsigned> changedTexts;
    // Copied during renderFrame so that a test can inspect the frame's input after ProcessOpenGL
    // has returned.
    fx::FrameInput seen;
    GLuint seenVao = 0;

    using fx::FxPlugin::drawFullscreen;
    // Borrowed from the test, which keeps the program alive while frames run. While it is null,
    // renderFrame clears to green instead.
    ShaderProgram* fullscreen = nullptr;

protected:
    bool createGLResources() override {
        ++created;
        return setupSucceeds_;
    }
    void destroyGLResources() override { ++destroyed; }
    void renderFrame() override {
        ++rendered;
        seen = frameInput();
        seenVao = vao();
        // Leave state behind on purpose: the base must clean it up.
        glEnable(GL_BLEND);
        glActiveTexture(GL_TEXTURE5);
        if (fullscreen) {
            glUseProgram(fullscreen->program());
            drawFullscreen(*fullscreen);
        } else {
            glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    void textParameterChanged(unsigned index) override { changedTexts.push_back(index); }

private:
    bool setupSucceeds_;
};

// The log callback is a plain function pointer without user data, so the captured lines have to
// live in a global. SetUp empties it for each test.
std::vector<std::string> gLog;
void FF_CALL capture(const char* text) { gLog.emplace_back(text); }

// Every test starts on a 64 by 32 framebuffer filled with 0.5 in all four channels. That reads
// back as 128, which tells untouched pixels from Probe's green and from the transparent clear.
struct FxPluginGL : ::testing::Test {
    testgl::Framebuffer target;
    FFGLViewportStruct viewport{0, 0, 64, 32};
    double now = 100.0;

    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test makes GL calls
        // without a context. TearDown still runs.
        ASSERT_NE(testgl::sharedContext(), nullptr);
        target.create(64, 32);
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, 64, 32);
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        gLog.clear();
        SetLogCallback(&capture);
    }
    void TearDown() override {
        SetLogCallback(nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.release();
    }
    void useTestClock(Probe& p) {
        // The lambda reads the fixture's now at every call, so a test moves time by changing that
        // member. The fixture outlives the Probe, which is local to the test body.
        p.setClockSource([this] { return now; });
    }
    // Without an input the record carries a count of 0 and a null array. The record and the array
    // live on the stack, so they are valid only during the call.
    FFResult process(Probe& p, FFGLTextureStruct* input = nullptr) {
        FFGLTextureStruct* inputs[1] = {input};
        ProcessOpenGLStruct frame{};
        frame.numInputTextures = input ? 1 : 0;
        frame.inputTextures = input ? inputs : nullptr;
        frame.HostFBO = target.fbo;
        return p.ProcessOpenGL(&frame);
    }
    testgl::Rgba centre() { return testgl::pixelTopDown(target.read(), 64, 32, 32, 16); }
};

TEST_F(FxPluginGL, LifeCycleRendersAndRestoresANeutralState) {
    Probe p;
    // The state is spoilt before InitGL and again before the frame. Otherwise the neutral check
    // could pass merely because nothing had changed since the last call.
    glcheck::disturbState();
    ASSERT_EQ(p.InitGL(&viewport), FF_SUCCESS);
    EXPECT_TRUE(p.glReady());
    EXPECT_FALSE(p.glFailed());
    EXPECT_EQ(p.created, 1);
    glcheck::expectNeutralState(target.fbo, 0, 0, 64, 32);

    glcheck::disturbState();
    ASSERT_EQ(process(p), FF_SUCCESS);
    EXPECT_EQ(p.rendered, 1);
    EXPECT_NE(p.seenVao, 0u);
    EXPECT_EQ(centre().g, 255);
    glcheck::expectNeutralState(target.fbo, 0, 0, 64, 32);

    ASSERT_EQ(p.DeInitGL(), FF_SUCCESS);
    EXPECT_EQ(p.destroyed, 1);
    EXPECT_FALSE(p.glReady());
    glcheck::expectNeutralState(target.fbo, 0, 0, 64, 32);
    EXPECT_EQ(process(p), FF_FAIL);  // after DeInitGL
    EXPECT_TRUE(gLog.empty());
}

TEST_F(FxPluginGL, FramesBeforeInitWithoutRecordOrWithEmptyViewportFail) {
    Probe p;
    EXPECT_EQ(process(p), FF_FAIL);
    ASSERT_EQ(p.InitGL(&viewport), FF_SUCCESS);
    EXPECT_EQ(p.ProcessOpenGL(nullptr), FF_FAIL);
    // One zero side is enough to make a viewport empty. Resize accepts it, and the failure shows
    // only when a frame is processed.
    FFGLViewportStruct empty{0, 0, 0, 32};
    EXPECT_EQ(p.Resize(&empty), FF_SUCCESS);
    EXPECT_EQ(process(p), FF_FAIL);
    EXPECT_EQ(p.rendered, 0);
    EXPECT_EQ(centre().r, 128);  // untouched
    EXPECT_EQ(p.Resize(nullptr), FF_SUCCESS);
    p.DeInitGL();
}

TEST_F(FxPluginGL, FailedSetupLogsOnceAndClearsEveryFrame) {
    Probe p(false);
    // A failed setup does not fail InitGL. The host sees success, and the failure shows in
    // glFailed and in one log line.
    ASSERT_EQ(p.InitGL(&viewport), FF_SUCCESS);
    EXPECT_TRUE(p.glFailed());
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(gLog[0], LogCapture::line(msg::kGlInitFailed, "Probe"));
    ASSERT_EQ(process(p), FF_SUCCESS);
    ASSERT_EQ(process(p), FF_SUCCESS);
    EXPECT_EQ(p.rendered, 0);
    // The sum over all four channels is zero only for transparent black, so the grey fill of 128
    // must have been overwritten although renderFrame never ran.
    testgl::Rgba c = centre();
    EXPECT_EQ(c.r + c.g + c.b + c.a, 0);
    glcheck::expectNeutralState(target.fbo, 0, 0, 64, 32);
    p.DeInitGL();
    // The destroy hook runs even after createGLResources returned false, so an effect's cleanup
    // must cope with resources that were never made.
    EXPECT_EQ(p.destroyed, 1);
    EXPECT_EQ(gLog.size(), 1u);
}

// The transparent clear of the failed state covers the instance's viewport only; the rest of
// the host's framebuffer keeps what the host drew, and the scissor test is left off.
TEST_F(FxPluginGL, FailedSetupClearsOnlyTheViewport) {
    Probe p(false);
    const FFGLViewportStruct part{8, 4, 32, 16};
    ASSERT_EQ(p.InitGL(&part), FF_SUCCESS);
    ASSERT_TRUE(p.glFailed());
    ASSERT_EQ(process(p), FF_SUCCESS);
    const std::vector<std::uint8_t> px = target.read();
    // GL counts rows from the bottom, the cases from the top. The part covers columns 8 to 39 and
    // GL rows 4 to 19, which are rows 27 down to 12 here. The outside points lie one pixel beyond
    // each edge, at columns 7 and 40 and rows 28 and 11, so a clear that is off by one fails.
    const struct {
        int x, y;  // top-down
        int alpha;
    } cases[] = {{8, 32 - 4 - 1, 0}, {39, 32 - 19 - 1, 0}, {24, 16, 0},  // corners and middle of the part
                 {7, 16, 128},       {40, 16, 128},        {24, 32 - 3 - 1, 128}, {24, 32 - 20 - 1, 128}, {0, 0, 128}};
    for (const auto& c : cases) EXPECT_EQ(testgl::pixelTopDown(px, 64, 32, c.x, c.y).a, c.alpha) << c.x << "," << c.y;
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    p.DeInitGL();
}

TEST_F(FxPluginGL, FrameInputFollowsTheRecord) {
    Probe p;
    ASSERT_EQ(p.InitGL(&viewport), FF_SUCCESS);
    // The used share is image size over hardware size: 1920 / 2048 = 0.9375. A hardware size of 0
    // gives 1 instead of a division by zero, and each axis is handled alone, as the last case
    // shows with 0.5 and 1.
    const struct {
        FFUInt32 w, h, hw, hh;
        float maxU, maxV;
    } cases[] = {
        {1920, 1080, 2048, 2048, 0.9375f, 1080.0f / 2048.0f}, {64, 32, 0, 0, 1.0f, 1.0f}, {64, 32, 128, 0, 0.5f, 1.0f}};
    for (const auto& k : cases) {
        // 77 is only a number to recognise in the frame input. No such texture is needed, because
        // Probe clears and never samples it.
        FFGLTextureStruct t{k.w, k.h, k.hw, k.hh, 77};
        ASSERT_EQ(process(p, &t), FF_SUCCESS);
        EXPECT_EQ(p.seen.inputTexture, 77u);
        EXPECT_FLOAT_EQ(p.seen.maxU, k.maxU);
        EXPECT_FLOAT_EQ(p.seen.maxV, k.maxV);
        EXPECT_EQ(p.seen.hostFBO, target.fbo);
        // The viewport stays the one given to InitGL, even when the input is 1920 wide.
        EXPECT_EQ(p.seen.frameViewport.width, 64u);
    }
    // No input at all, and an array whose first entry is missing.
    ASSERT_EQ(process(p), FF_SUCCESS);
    EXPECT_EQ(p.seen.inputTexture, 0u);
    EXPECT_EQ(p.seen.maxU, 1.0f);
    FFGLTextureStruct* none[1] = {nullptr};
    // The record claims one input but its entry is null. This must give the same defaults as no
    // input: texture 0 and a full range of 1.
    ProcessOpenGLStruct frame{1, none, target.fbo};
    ASSERT_EQ(p.ProcessOpenGL(&frame), FF_SUCCESS);
    EXPECT_EQ(p.seen.inputTexture, 0u);
    EXPECT_EQ(p.seen.maxV, 1.0f);
    p.DeInitGL();
}

TEST_F(FxPluginGL, InjectedClockDrivesFrameTimeAndBeats) {
    Probe p;
    // Set before the first frame, so that no reading of the real clock enters the deltas.
    useTestClock(p);
    ASSERT_EQ(p.InitGL(&viewport), FF_SUCCESS);
    p.SetBeatInfo(128.0f, 0.99f);
    ASSERT_EQ(process(p), FF_SUCCESS);
    EXPECT_EQ(p.clock().dt, 1.0f / 60.0f);
    EXPECT_EQ(p.clock().beatCount, 0.0);
    // The step of 2 s is above the limit, so dt becomes 0.25. The phase goes from quarter 3 to
    // quarter 0 in the same frame, which adds one beat.
    now += 2.0;
    p.SetBeatInfo(128.0f, 0.01f);
    ASSERT_EQ(process(p), FF_SUCCESS);
    EXPECT_EQ(p.clock().dt, 0.25f);
    EXPECT_EQ(p.clock().beatCount, 1.0);
    EXPECT_EQ(p.clock().bpm, 128.0f);
    ASSERT_EQ(process(p), FF_SUCCESS);  // the clock stood still
    EXPECT_EQ(p.clock().dt, 0.0f);
    EXPECT_EQ(p.clock().frameCount, 3u);
    EXPECT_EQ(p.SetTime(5.0), FF_SUCCESS);  // accepted, not used
    ASSERT_EQ(process(p), FF_SUCCESS);
    EXPECT_EQ(p.clock().dt, 0.0f);
    p.DeInitGL();
}

TEST_F(FxPluginGL, DrawFullscreenCoversTheViewportAndSetsURes) {
    // Vertex ids 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3). This single triangle
    // covers the whole viewport and needs no vertex buffer.
    const char* vs =
        "void main() { vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
        "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }\n";
    // The shader writes uRes as a colour: 64 / 255 reads back as the byte 64 and 32 / 255 as 32,
    // so one pixel proves both the size and the coverage.
    const char* fs =
        "uniform vec2 uRes; out vec4 o;\n"
        "void main() { o = vec4(uRes.x / 255.0, uRes.y / 255.0, 0.0, 1.0); }\n";
    Probe p;
    ASSERT_EQ(p.InitGL(&viewport), FF_SUCCESS);
    ShaderProgram program;
    ASSERT_TRUE(program.build(vs, fs, "probe"));
    p.fullscreen = &program;
    ASSERT_EQ(process(p), FF_SUCCESS);
    std::vector<std::uint8_t> pixels = target.read();
    // If the four corner pixels are covered, the triangle reaches every edge of the viewport.
    for (int y : {0, 31})
        for (int x : {0, 63}) {
            testgl::Rgba c = testgl::pixelTopDown(pixels, 64, 32, x, y);
            EXPECT_EQ(c.r, 64);
            EXPECT_EQ(c.g, 32);
        }
    glcheck::expectNeutralState(target.fbo, 0, 0, 64, 32);
    // The program is released by the test while the context is still current, because Probe only
    // borrows it.
    program.release();
    p.DeInitGL();
}

TEST(FxPlugin, ParameterReadsAndTextChangeHook) {
    Probe p;
    // One text, one float and three colour components make five. No InitGL has run, so parameters
    // work without a GL context.
    EXPECT_EQ(p.GetNumParams(), 5u);
    // "A" is already the default, so the set succeeds but the hook stays silent. It fires only
    // when the text differs.
    EXPECT_EQ(p.SetTextParameter(p.words, "A"), FF_SUCCESS);
    EXPECT_TRUE(p.changedTexts.empty());
    EXPECT_EQ(p.SetTextParameter(p.words, "B"), FF_SUCCESS);
    EXPECT_EQ(p.changedTexts, std::vector<unsigned>{static_cast<unsigned>(p.words)});
    EXPECT_STREQ(p.GetTextParameter(p.words), "B");
    EXPECT_EQ(p.SetTextParameter(99, "B"), FF_FAIL);
    EXPECT_EQ(p.GetFloatParameter(p.amount), 1.5f);
    EXPECT_STREQ(p.GetParameterDisplay(p.amount), "1.50");
    EXPECT_EQ(p.GetFloatParameter(p.color + 1), 0.2f);
    EXPECT_EQ(p.GetFloatParameter(p.color + 2), 0.3f);
    EXPECT_EQ(p.GetMinInputs(), 1u);
    EXPECT_EQ(p.GetMaxInputs(), 1u);
}

}  // namespace
