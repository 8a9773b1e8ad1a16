// The full-screen vertex stage and the noise prelude that every full-screen pass shares,
// checked by rendering their outputs into a float target.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "embedded/EmbeddedFile.h"
#include "gl/ShaderProgram.h"
#include "tests/support/FloatDraw.h"
#include "tests/support/GlTestFixture.h"

namespace {

class SharedShaders : public GlTest {
protected:
    // Renders one full-screen triangle with the fragment body into a w x h RGBA32F target and
    // returns its pixels (rows bottom-up).
    std::vector<float> render(const std::string& fragmentBody, int w, int h, bool withPrelude) {
        std::string fs;
        if (withPrelude) fs += embeddedShaders::text("prelude.glsl");
        fs += fragmentBody;
        ShaderProgram program;
        EXPECT_TRUE(program.build(embeddedShaders::text("fullscreen.vert.glsl"), fs.c_str(), "shared-test"));
        glUseProgram(program.program());
        glUniform2f(program.uniformLocation("uRes"), static_cast<float>(w), static_cast<float>(h));
        std::vector<float> pixels = testgl::drawFloats(w, h);
        glUseProgram(0);
        program.release();
        return pixels;
    }
};

float fract(float x) { return x - std::floor(x); }

float hash12(float px, float py) {
    float x = fract(px * 0.1031f), y = fract(py * 0.1031f), z = fract(px * 0.1031f);
    const float d = x * (y + 33.33f) + y * (z + 33.33f) + z * (x + 33.33f);
    x += d, y += d, z += d;
    return fract((x + y) * z);
}

}  // namespace

TEST_F(SharedShaders, VertexStageGivesTopLeftPixelsAndBottomLeftUv) {
    const std::vector<float> px =
        render("in vec2 vUV; in vec2 vPix; out vec4 o; void main() { o = vec4(vPix, vUV); }\n", 640, 360, false);
    const float* topLeft = &px[static_cast<std::size_t>(359 * 640 * 4)];  // last GL row
    EXPECT_NEAR(topLeft[0], 0.5f, 1e-3f);
    EXPECT_NEAR(topLeft[1], 0.5f, 1e-3f);
    EXPECT_NEAR(topLeft[2], 0.5f / 640.0f, 1e-5f);
    EXPECT_NEAR(topLeft[3], 1.0f - 0.5f / 360.0f, 1e-5f);
    const float* bottomRight = &px[static_cast<std::size_t>(639 * 4)];
    EXPECT_NEAR(bottomRight[0], 639.5f, 1e-2f);
    EXPECT_NEAR(bottomRight[1], 359.5f, 1e-2f);
}

TEST_F(SharedShaders, PreludeNoiseKeepsItsContracts) {
    // Per pixel x: (fbm(p, 0), vnoise(lattice) - hash12(lattice), fbm(p, 3), hash12(p)).
    const std::string body =
        "in vec2 vPix; out vec4 o;\n"
        "void main() {\n"
        "  vec2 p = vPix * vec2(0.37, 1.91) + vec2(3.0, -7.0);\n"
        "  vec2 lattice = floor(p * 3.0);\n"
        "  o = vec4(fbm(p, 0), vnoise(lattice) - hash12(lattice), fbm(p, 3), hash12(lattice));\n"
        "}\n";
    const std::vector<float> px = render(body, 64, 4, true);
    for (int i = 0; i < 64 * 4; ++i) {
        const float* v = &px[static_cast<std::size_t>(i * 4)];
        EXPECT_EQ(v[0], 0.0f);
        EXPECT_NEAR(v[1], 0.0f, 1e-6f);
        EXPECT_GE(v[2], 0.0f);
        EXPECT_LT(v[2], 0.875f);
        EXPECT_GE(v[3], 0.0f);
        EXPECT_LT(v[3], 1.0f);
    }
    // The hash is the published one: compare a pixel with the same arithmetic on the CPU.
    const float vx = 5.5f, vy = 3.5f;  // GL row 0 is the bottom row: vPix = (5.5, 3.5) at column 5
    const float lx = std::floor((vx * 0.37f + 3.0f) * 3.0f), ly = std::floor((vy * 1.91f - 7.0f) * 3.0f);
    EXPECT_NEAR(px[static_cast<std::size_t>((0 * 64 + 5) * 4 + 3)], hash12(lx, ly), 1e-3f);
}
