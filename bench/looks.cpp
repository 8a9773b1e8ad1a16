// GPU cost of the look passes: one composite draw per look (with its pre-pass, the point cloud's
// cells) and one ink feedback step, finished with glFinish so the time includes the GPU work
// (Mesa llvmpipe on the test machine).
#include <benchmark/benchmark.h>

#include "gl/GlState.h"
#include "looks/CompositePass.h"
#include "looks/InkPass.h"
#include "core/LookTable.h"
#include "tests/support/WaitForBuilds.h"
#include "tools/headless/HeadlessGL.h"

namespace {

// A w x h frame over `input`, whose analysis grid (160 x 90 cells) is the flat R8 texture `cells`
// for every grid texture a pass reads: background, mask and the composite's gate.
LookFrame frameOver(GLuint input, GLuint cells, int w, int h) {
    LookFrame f;
    f.inputTexture = input;
    f.bgTexture = cells;
    f.maskTexture = cells;
    f.gateTexture = cells;
    f.gridWidth = 160;
    f.gridHeight = 90;
    f.width = w;
    f.height = h;
    return f;
}

// Args: look, output width, output height.
void compositePass(benchmark::State& state) {
    if (!testgl::sharedContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int w = static_cast<int>(state.range(1));
    const int h = static_cast<int>(state.range(2));
    testgl::Framebuffer fb;
    fb.create(w, h);
    GLuint vao = 0;
    ensureVertexArray(vao);
    CompositePass pass;
    pass.build();
    GLuint input = testgl::flatTexture(w, h, 128, 128, 128, 128);
    GLuint mask = testgl::flatR8Texture(160, 90, 200);

    LookFrame f = frameOver(input, mask, w, h);
    f.look = static_cast<int>(state.range(0));
    f.detectMode = 1;
    f.main[0] = f.main[1] = f.main[2] = 1.0f;
    auto prepareAndBegin = [&] {
        pass.prepare(f);
        glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
        glViewport(0, 0, w, h);
        pass.begin(f);
    };
    // One untimed draw: the driver compiles the program's machine code on first use.
    prepareAndBegin();
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    for (auto _ : state) {
        prepareAndBegin();
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glFinish();
    }
    state.SetLabel(lookName(f.look));
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(1, &input);
    glDeleteTextures(1, &mask);
    pass.release();
    deleteVertexArray(vao);
    fb.release();
}
BENCHMARK(compositePass)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {960}, {540}})
    ->Args({3, 1920, 1080})
    ->Args({5, 1920, 1080})
    ->Unit(benchmark::kMillisecond);

// The point cloud's cell pass alone at 1920x1080. Args: detect mode, 1 for the detect mode's variant
// (waited for here) or 0 for the general program, which runs every detect rule per cell.
void cloudCells(benchmark::State& state) {
    if (!testgl::sharedContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CompositePass pass;
    pass.build();
    GLuint input = testgl::flatTexture(1920, 1080, 128, 128, 128, 128);
    GLuint mask = testgl::flatR8Texture(160, 90, 200);
    LookFrame f = frameOver(input, mask, 1920, 1080);
    f.look = kLookPointCloud;
    f.detectMode = static_cast<int>(state.range(0));
    const bool variant = state.range(1) != 0;
    pass.variants().setEnabled(variant);
    pass.cellVariants().setEnabled(variant);
    if (variant) {
        if (!pass.variants().started()) {
            state.SkipWithError("the driver does not compile in the background");
            pass.release();
            return;
        }
        testgl::waitForBuilds(pass.cellVariants());
    }
    pass.prepare(f);  // untimed: the driver compiles the program's machine code on first use
    glFinish();
    for (auto _ : state) {
        pass.prepare(f);
        glFinish();
    }
    state.SetLabel(variant ? "variant" : "general");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(1, &input);
    glDeleteTextures(1, &mask);
    pass.release();
}
BENCHMARK(cloudCells)->ArgsProduct({{1, 6}, {0, 1}})->Unit(benchmark::kMillisecond);

// Args: output width, output height (the ink image is half of it).
void inkPass(benchmark::State& state) {
    if (!testgl::sharedContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    InkPass pass;
    pass.build();
    GLuint input = testgl::flatTexture(w, h, 128, 128, 128, 128);
    GLuint mask = testgl::flatR8Texture(160, 90, 200);
    LookFrame f = frameOver(input, mask, w, h);
    f.dt = 1.0f / 60.0f;
    f.detectMode = 1;
    for (auto _ : state) {
        pass.run(f);
        glFinish();
        f.elapsedTime += f.dt;
    }
    glDeleteTextures(1, &input);
    glDeleteTextures(1, &mask);
    pass.release();
}
BENCHMARK(inkPass)->Args({960, 540})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
