// The composite reads the subject mask's cross blur with one sample of the gate texture. That
// sample must equal what five bilinear samples of the mask itself give, everywhere a look may
// sample: inside the picture, on its edge cells, and beyond the edge (a point-cloud dot centre
// may lie past the last pixel). A shader draws both over a lattice of positions from -0.1 to
// 1.1 and the two are compared.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "gl/ShaderProgram.h"
#include "tests/support/FloatDraw.h"
#include "tests/support/GlTestFixture.h"
#include "vision/MaskGate.h"
#include "vision/VisionTextures.h"

namespace {

using MaskGateTest = GlTest;

constexpr int kOutW = 61;  // lattice of sample positions, not a multiple of the grid
constexpr int kOutH = 47;

// Left: the cross blur of five clamped bilinear mask samples, one cell apart. Right: one sample
// of the gate texture where the composite takes it.
const char* kFragment = R"(
uniform sampler2D uMask;
uniform sampler2D uGate;
uniform vec2 uMaskTexel;
uniform vec4 uGateMap;
uniform vec2 uOut;
out vec4 o;
float maskAt(vec2 uv) { return texture(uMask, uv).r; }
void main() {
    vec2 uv = mix(vec2(-0.1), vec2(1.1), (gl_FragCoord.xy - 0.5) / (uOut - 1.0));
    float blur = 0.4 * maskAt(uv)
               + 0.15 * (maskAt(uv + vec2(uMaskTexel.x, 0.0)) + maskAt(uv - vec2(uMaskTexel.x, 0.0))
                       + maskAt(uv + vec2(0.0, uMaskTexel.y)) + maskAt(uv - vec2(0.0, uMaskTexel.y)));
    o = vec4(blur, texture(uGate, uv * uGateMap.xy + uGateMap.zw).r, 0.0, 1.0);
}
)";

const char* kVertex =
    "void main() { gl_Position = vec4(vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0), 0.0, 1.0); "
    "}\n";

// Both samples at every lattice position, as (blur, gate) pairs.
std::vector<float> drawBoth(const VisionTextures& textures, int gw, int gh) {
    ShaderProgram program;
    EXPECT_TRUE(program.build(kVertex, kFragment, "mask-gate-test"));
    glUseProgram(program.program());
    program.bindTexture("uMask", 0, textures.mask());
    program.bindTexture("uGate", 1, textures.gate());
    const MaskGateMap map = maskGateMap(gw, gh);
    glUniform2f(program.uniformLocation("uMaskTexel"), 1.0f / static_cast<float>(gw), 1.0f / static_cast<float>(gh));
    glUniform4f(program.uniformLocation("uGateMap"), map.scale[0], map.scale[1], map.offset[0], map.offset[1]);
    glUniform2f(program.uniformLocation("uOut"), kOutW, kOutH);
    const std::vector<float> px = testgl::drawFloats(kOutW, kOutH);
    for (GLuint unit : {0u, 1u}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    program.release();
    return px;
}

TEST_F(MaskGateTest, OneGateSampleEqualsTheMasksCrossBlurInsideAndBeyondTheEdges) {
    struct Grid {
        const char* what;
        int w, h;
    };
    // An odd grid, a single column and row (every neighbour is an edge copy), and a wide one.
    for (const Grid g : {Grid{"7x5", 7, 5}, Grid{"1x1", 1, 1}, Grid{"16x3", 16, 3}}) {
        SCOPED_TRACE(g.what);
        // Lopsided content: full cells, empty cells and grey ones, different in every row, so a
        // border, a flip or an offset that is off shows.
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(g.w * g.h));
        std::uint32_t seed = 12345u;
        for (std::uint8_t& m : mask) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t pick = (seed >> 24) % 3;
            m = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<std::uint8_t>(seed >> 8);
        }
        mask[0] = 255;  // the top-left cell always set, its neighbours decided above
        VisionTextures textures;
        std::vector<std::uint8_t> staging;
        textures.ensure(g.w, g.h, staging);
        textures.upload(mask.data(), nullptr, staging);
        const std::vector<float> px = drawBoth(textures, g.w, g.h);
        textures.release();

        float worst = 0.0f;
        int worstAt = 0;
        for (int i = 0; i < kOutW * kOutH; ++i) {
            const float d = std::fabs(px[static_cast<std::size_t>(4 * i)] - px[static_cast<std::size_t>(4 * i + 1)]);
            if (d > worst) worst = d, worstAt = i;
        }
        // The mask's 8-bit filtering weights are coarser than the float texture's.
        EXPECT_LT(worst, 0.006f) << "at lattice " << worstAt % kOutW << "," << worstAt / kOutW << ": blur "
                                 << px[static_cast<std::size_t>(4 * worstAt)] << ", gate "
                                 << px[static_cast<std::size_t>(4 * worstAt + 1)];
    }
}

}  // namespace
