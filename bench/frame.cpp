// Whole-frame cost of the effect as a host sees it: the built plugin loaded through the black-box
// host, every HUD element on, a moving synthetic picture uploaded as a new input frame each
// iteration, and glFinish at the end of every timed frame so llvmpipe really draws. The floor is a
// plain passthrough (one textured full-screen triangle with a trivial program) over the same
// upload.
//
// Paired measurement: every iteration draws one floor frame and one effect frame, alternating, into
// the same target from the same upload, and the ratio is taken per pair. The machines this runs on
// are shared, so load changes during a run; a floor timed once before the looks would move every
// ratio with it, while a pair sees (nearly) the same load on both halves.
//
// Each look also runs with every HUD element "Off" (".../HUD off") to tell the picture's cost from
// the HUD's, and "Original" with each element alone (".../only Boxes") to tell the elements apart.
//
// Counters: frame_ms (median upload + process + finish), floor_ms (median passthrough frame of the
// same pairs), plugin_ms (median time inside the plugin's process call, CPU work plus GL
// submission), x_floor (median of the per-pair ratios effect frame / floor frame).
//
// `--quick` keeps only 1920x1080 with the full HUD and fewer frames: every look's headline ratio in
// a few minutes on two cores. `--pairs N` and `--warmup N` set the frame counts; `--plugin PATH`
// measures another build of the module (an earlier commit's, for a before/after in one sitting).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "gl/ShaderProgram.h"
#include "core/LookTable.h"
#include "tests/support/EffectOptions.h"
#include "tests/support/Scenes.h"
#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace {

// Frames before timing: glyphs rendered, vision results flowing, trails filled.
struct FrameCounts {
    int warmup = 45;
    int pairs = 60;
};
FrameCounts gCounts;
constexpr FrameCounts kQuickCounts{20, 21};

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string gPluginPath = SENTRYLUME_PLUGIN_PATH;

ffglhost::FfglHost* loadedHost(std::string& error) {
    static ffglhost::FfglHost host;
    static bool tried = false;
    static std::string loadError;
    if (!tried) {
        tried = true;
        if (!host.load(gPluginPath.c_str()))
            loadError = "cannot load " + gPluginPath + ": " + host.error();
        else if (host.initialise() != FF_SUCCESS)
            loadError = "the plugin refused to initialise";
    }
    error = loadError;
    return loadError.empty() ? &host : nullptr;
}

// The host side of one measured size: the output framebuffer, the input texture and the picture.
struct HostFrame {
    testgl::Framebuffer target;
    testrig::LissajousScene scene;
    GLuint input = 0;
    int frame = 0;

    HostFrame(int w, int h) : scene(w, h) {
        target.create(w, h);
        scene.paint(0);
        input = testgl::makeTexture(w, h, scene.pixels());
    }
    ~HostFrame() {
        glDeleteTextures(1, &input);
        target.release();
    }
    ffglhost::InputTexture inputRecord() const {
        ffglhost::InputTexture t;
        t.handle = input;
        t.width = static_cast<std::uint32_t>(scene.width());
        t.height = static_cast<std::uint32_t>(scene.height());
        return t;
    }
};

// One textured full-screen triangle with a trivial program: what any effect costs at least.
class PassthroughPass {
public:
    bool build() {
        const char* vs =
            "out vec2 vUV;\n"
            "void main() {\n"
            "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
            "    vUV = p;\n"
            "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
            "}\n";
        const char* fs =
            "uniform sampler2D uIn;\n"
            "in vec2 vUV;\n"
            "out vec4 fragColor;\n"
            "void main() { fragColor = texture(uIn, vUV); }\n";
        glGenVertexArrays(1, &vao_);
        return program_.build(vs, fs, "passthrough");
    }
    void release() {
        program_.release();
        glDeleteVertexArrays(1, &vao_);
        vao_ = 0;
    }
    void draw(GLuint fbo, int w, int h, GLuint texture) const {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        glUseProgram(program_.program());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

private:
    ShaderProgram program_;
    GLuint vao_ = 0;
};

// Which HUD elements are on: every one, none, or one element alone (its index in kHudToggles).
constexpr int kAllHud = -1;
constexpr int kNoHud = -2;

bool applyHud(const ffglhost::FfglHost& host, FFInstanceID instance, int hud) {
    if (hud == kAllHud) return testfx::setAllHudToggles(host, instance, "On");
    if (!testfx::setAllHudToggles(host, instance, "Off")) return false;
    return hud == kNoHud || host.setOption(instance, testfx::kHudToggles[hud], "On");
}

void BM_LookFrame(benchmark::State& state, int w, int h, int look, int hud) {
    std::string error;
    ffglhost::FfglHost* plugin = loadedHost(error);
    if (!testgl::sharedContext() || !plugin) {
        state.SkipWithError(plugin ? "no headless GL context" : error.c_str());
        return;
    }
    HostFrame host(w, h);
    PassthroughPass floorPass;
    if (!floorPass.build()) {
        state.SkipWithError("passthrough program failed to link");
        return;
    }
    const FFInstanceID instance = plugin->instantiate(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (!instance) {
        floorPass.release();
        state.SkipWithError("instantiate failed");
        return;
    }
    if (!applyHud(*plugin, instance, hud) || !testfx::selectLook(*plugin, instance, look)) {
        plugin->deinstantiate(instance);
        floorPass.release();
        state.SkipWithError("a HUD toggle or look label is unknown to the plugin");
        return;
    }
    const ffglhost::InputTexture input = host.inputRecord();
    // One frame: upload (timed, as the floor's), then the effect or the floor, then finish.
    auto runFrame = [&](bool effect, double* pluginSeconds) {
        host.scene.paint(++host.frame);
        const Clock::time_point t0 = Clock::now();
        testgl::uploadTexture(host.input, w, h, host.scene.pixels());
        const Clock::time_point t1 = Clock::now();
        if (effect)
            plugin->processFrame(instance, &input, host.target.fbo);
        else
            floorPass.draw(host.target.fbo, w, h, host.input);
        const Clock::time_point t2 = Clock::now();
        glFinish();
        if (pluginSeconds) *pluginSeconds = secondsBetween(t1, t2);
        return secondsBetween(t0, Clock::now());
    };
    for (int i = 0; i < gCounts.warmup; ++i) runFrame(true, nullptr);

    std::vector<double> frames, floors, inPlugin, ratios;
    for (auto* v : {&frames, &floors, &inPlugin, &ratios}) v->reserve(static_cast<std::size_t>(gCounts.pairs));
    for (auto _ : state) {
        // Alternate which half of the pair goes first so neither always follows the other.
        const bool floorFirst = frames.size() % 2 == 0;
        double pluginSeconds = 0.0, floorSeconds = 0.0, frameSeconds = 0.0;
        if (floorFirst) floorSeconds = runFrame(false, nullptr);
        frameSeconds = runFrame(true, &pluginSeconds);
        if (!floorFirst) floorSeconds = runFrame(false, nullptr);
        state.SetIterationTime(frameSeconds);
        frames.push_back(frameSeconds);
        floors.push_back(floorSeconds);
        inPlugin.push_back(pluginSeconds);
        if (floorSeconds > 0.0) ratios.push_back(frameSeconds / floorSeconds);
    }
    plugin->deinstantiate(instance);
    floorPass.release();
    state.counters["frame_ms"] = 1e3 * median(frames);
    state.counters["floor_ms"] = 1e3 * median(floors);
    state.counters["plugin_ms"] = 1e3 * median(inPlugin);
    state.counters["x_floor"] = median(ratios);
}

// The same frames with every HUD element "Off": the look's own cost, to split a look's ratio into
// picture and HUD.
void BM_LookWithoutHud(benchmark::State& state, int w, int h, int look) { BM_LookFrame(state, w, h, look, kNoHud); }
void BM_LookWithFullHud(benchmark::State& state, int w, int h, int look) { BM_LookFrame(state, w, h, look, kAllHud); }
void BM_LookWithOneElement(benchmark::State& state, int w, int h, int look, int element) {
    BM_LookFrame(state, w, h, look, element);
}

void registerFrameBenchmarks(bool quick) {
    const std::vector<std::pair<int, int>> sizes = quick ? std::vector<std::pair<int, int>>{{1920, 1080}}
                                                         : std::vector<std::pair<int, int>>{{1280, 720}, {1920, 1080}};
    for (const auto& [w, h] : sizes) {
        const std::string res = std::to_string(w) + "x" + std::to_string(h);
        for (int look = 0; look < testfx::kLookCount; ++look)
            benchmark::RegisterBenchmark(("Frame/" + res + "/" + testfx::kLookNames[look]).c_str(), BM_LookWithFullHud,
                                         w, h, look)
                ->Iterations(gCounts.pairs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        if (quick) continue;
        for (int look = 0; look < testfx::kLookCount; ++look)
            benchmark::RegisterBenchmark(("Frame/" + res + "/" + testfx::kLookNames[look] + "/HUD off").c_str(),
                                         BM_LookWithoutHud, w, h, look)
                ->Iterations(gCounts.pairs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        // What each HUD element adds on its own, over the cheapest picture ("Original").
        for (int element = 0; element < static_cast<int>(std::size(testfx::kHudToggles)); ++element)
            benchmark::RegisterBenchmark(("Frame/" + res + "/Original/only " + testfx::kHudToggles[element]).c_str(),
                                         BM_LookWithOneElement, w, h, kLookOriginal, element)
                ->Iterations(gCounts.pairs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Our own flag, taken out before the benchmark library sees the rest.
    bool quick = false;
    int kept = 1, pairs = 0, warmup = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--quick")
            quick = true;
        else if (arg == "--pairs" && hasValue)
            pairs = std::atoi(argv[++i]);
        else if (arg == "--warmup" && hasValue)
            warmup = std::atoi(argv[++i]);
        else if (arg == "--plugin" && hasValue)
            gPluginPath = argv[++i];
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (quick) gCounts = kQuickCounts;
    if (pairs > 0) gCounts.pairs = pairs;
    if (warmup >= 0) gCounts.warmup = warmup;
    registerFrameBenchmarks(quick);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
