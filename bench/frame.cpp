// Whole-frame cost of the effect as a host sees it: the built plugin loaded through the black-box
// host, every HUD element on, a moving synthetic picture uploaded as a new input frame each
// iteration, and glFinish at the end of every timed frame so llvmpipe really draws. The floor is a
// plain passthrough (one textured full-screen triangle with a trivial program) over the same
// upload; each look reports its median frame time and its ratio to that floor.
//
// Each look also runs with every HUD element "Off" (".../HUD off") to tell the picture's cost from
// the HUD's.
//
// Counters: frame_ms (median upload + process + finish), plugin_ms (median time inside the
// plugin's process call, CPU work plus GL submission), x_floor (frame_ms over the floor's frame_ms
// at the same size, measured earlier in the same run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "tests/perf/FullHud.h"
#include "tests/perf/MovingScene.h"
#include "tests/support/EffectOptions.h"
#include "tests/support/HeadlessGL.h"
#include "tools/host/FfglHost.h"

namespace {

constexpr int kWarmupFrames = 45;  // glyphs rendered, vision results flowing, trails filled
constexpr int kTimedFrames = 60;

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Floor median per output height, from the passthrough run at that size.
std::map<int, double>& floorMedians() {
    static std::map<int, double> medians;
    return medians;
}

ffglhost::FfglHost* loadedHost(std::string& error) {
    static ffglhost::FfglHost host;
    static bool tried = false;
    static std::string loadError;
    if (!tried) {
        tried = true;
        if (!host.load(SENTRYLUME_PLUGIN_PATH)) loadError = "cannot load " SENTRYLUME_PLUGIN_PATH ": " + host.error();
        else if (host.initialise() != FF_SUCCESS) loadError = "the plugin refused to initialise";
    }
    error = loadError;
    return loadError.empty() ? &host : nullptr;
}

// The host side of one measured size: the output framebuffer, the input texture and the picture.
struct HostFrame {
    testgl::Framebuffer target;
    perf::MovingScene scene;
    GLuint input = 0;
    int frame = 0;

    HostFrame(int w, int h) : scene(w, h) {
        target.create(w, h);
        scene.paint(0);
        input = scene.createTexture();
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
            "#version 410 core\n"
            "out vec2 vUV;\n"
            "void main() {\n"
            "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
            "    vUV = p;\n"
            "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
            "}\n";
        const char* fs =
            "#version 410 core\n"
            "uniform sampler2D uIn;\n"
            "in vec2 vUV;\n"
            "out vec4 fragColor;\n"
            "void main() { fragColor = texture(uIn, vUV); }\n";
        program_ = glCreateProgram();
        const GLuint stages[2] = {compile(GL_VERTEX_SHADER, vs), compile(GL_FRAGMENT_SHADER, fs)};
        for (GLuint s : stages) glAttachShader(program_, s);
        glLinkProgram(program_);
        for (GLuint s : stages) glDeleteShader(s);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        glGenVertexArrays(1, &vao_);
        return linked == GL_TRUE;
    }
    void release() {
        glDeleteProgram(program_);
        glDeleteVertexArrays(1, &vao_);
        program_ = vao_ = 0;
    }
    void draw(GLuint fbo, int w, int h, GLuint texture) const {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        glUseProgram(program_);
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
    static GLuint compile(GLenum type, const char* text) {
        const GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    }
    GLuint program_ = 0;
    GLuint vao_ = 0;
};

void reportMedians(benchmark::State& state, int height, const std::vector<double>& frames,
                   const std::vector<double>& plugin, bool isFloor) {
    const double frameMs = 1e3 * median(frames);
    state.counters["frame_ms"] = frameMs;
    if (!plugin.empty()) state.counters["plugin_ms"] = 1e3 * median(plugin);
    if (isFloor) {
        floorMedians()[height] = frameMs;
        return;
    }
    const auto floor = floorMedians().find(height);
    if (floor != floorMedians().end() && floor->second > 0.0) state.counters["x_floor"] = frameMs / floor->second;
}

void BM_PassthroughFloor(benchmark::State& state, int w, int h) {
    if (!testgl::sharedContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    HostFrame host(w, h);
    PassthroughPass pass;
    if (!pass.build()) {
        state.SkipWithError("passthrough program failed to link");
        return;
    }
    std::vector<double> frames;
    frames.reserve(kTimedFrames);
    for (auto _ : state) {
        host.scene.paint(++host.frame);
        const Clock::time_point t0 = Clock::now();
        host.scene.upload(host.input);
        pass.draw(host.target.fbo, w, h, host.input);
        glFinish();
        const double s = secondsBetween(t0, Clock::now());
        state.SetIterationTime(s);
        frames.push_back(s);
    }
    pass.release();
    reportMedians(state, h, frames, {}, true);
}

void BM_LookFrame(benchmark::State& state, int w, int h, int look, bool hud) {
    std::string error;
    ffglhost::FfglHost* plugin = loadedHost(error);
    if (!testgl::sharedContext() || !plugin) {
        state.SkipWithError(plugin ? "no headless GL context" : error.c_str());
        return;
    }
    HostFrame host(w, h);
    const FFInstanceID instance = plugin->instantiate(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (!instance) {
        state.SkipWithError("instantiate failed");
        return;
    }
    if (!(hud ? perf::applyFullHud(*plugin, instance) : perf::applyNoHud(*plugin, instance)) ||
        !testfx::selectLook(*plugin, instance, look)) {
        plugin->deinstantiate(instance);
        state.SkipWithError("a HUD toggle or look label is unknown to the plugin");
        return;
    }
    const ffglhost::InputTexture input = host.inputRecord();
    auto runFrame = [&](double* frameSeconds, double* pluginSeconds) {
        host.scene.paint(++host.frame);
        const Clock::time_point t0 = Clock::now();
        host.scene.upload(host.input);
        const Clock::time_point t1 = Clock::now();
        plugin->processFrame(instance, &input, host.target.fbo);
        const Clock::time_point t2 = Clock::now();
        glFinish();
        const Clock::time_point t3 = Clock::now();
        if (frameSeconds) *frameSeconds = secondsBetween(t0, t3);
        if (pluginSeconds) *pluginSeconds = secondsBetween(t1, t2);
    };
    for (int i = 0; i < kWarmupFrames; ++i) runFrame(nullptr, nullptr);

    std::vector<double> frames, inPlugin;
    frames.reserve(kTimedFrames);
    inPlugin.reserve(kTimedFrames);
    for (auto _ : state) {
        double frameSeconds = 0.0, pluginSeconds = 0.0;
        runFrame(&frameSeconds, &pluginSeconds);
        state.SetIterationTime(frameSeconds);
        frames.push_back(frameSeconds);
        inPlugin.push_back(pluginSeconds);
    }
    plugin->deinstantiate(instance);
    reportMedians(state, h, frames, inPlugin, false);
}

// The same frames with every HUD element "Off": the look's own cost, to split a look's ratio into
// picture and HUD.
void BM_LookWithoutHud(benchmark::State& state, int w, int h, int look) { BM_LookFrame(state, w, h, look, false); }
void BM_LookWithFullHud(benchmark::State& state, int w, int h, int look) { BM_LookFrame(state, w, h, look, true); }

void registerFrameBenchmarks() {
    const int sizes[][2] = {{1280, 720}, {1920, 1080}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const std::string res = std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark(("Frame/" + res + "/Passthrough floor").c_str(), BM_PassthroughFloor, w, h)
            ->Iterations(kTimedFrames)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (int look = 0; look < testfx::kLookCount; ++look)
            benchmark::RegisterBenchmark(("Frame/" + res + "/" + testfx::kLookNames[look]).c_str(), BM_LookWithFullHud,
                                         w, h, look)
                ->Iterations(kTimedFrames)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        for (int look = 0; look < testfx::kLookCount; ++look)
            benchmark::RegisterBenchmark(("Frame/" + res + "/" + testfx::kLookNames[look] + "/HUD off").c_str(),
                                         BM_LookWithoutHud, w, h, look)
                ->Iterations(kTimedFrames)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerFrameBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
