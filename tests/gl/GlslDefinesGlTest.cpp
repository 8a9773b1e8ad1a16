// Constants handed to GLSL as definitions must arrive as the very values the CPU uses: a
// shader writes each one into a float target and the bits are compared with the C++ float.
#include <cstring>
#include <string>
#include <vector>

#include "gl/GlslDefines.h"
#include "gl/ShaderProgram.h"
#include "tests/support/FloatDraw.h"
#include "tests/support/GlTestFixture.h"

namespace {

using GlslDefinesTest = GlTest;

// Floats that need every one of the nine significant digits, or none, or an exponent.
const float kNumbers[] = {0.42f, 0.04f, 1.0f / 3.0f, -1.0f, 3.0f, 0.1f, 16777215.0f, 1.0e-7f, 2.5e9f, 0.0f};
constexpr int kCount = sizeof kNumbers / sizeof kNumbers[0];

TEST_F(GlslDefinesTest, NumbersAndCodesReachTheShaderBitForBit) {
    GlslDefines defines;
    std::string list;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "NUMBER_" + std::to_string(i);
        defines.number(name.c_str(), kNumbers[i]);
        list += (i ? ", " : "") + name;
    }
    defines.code("CODE_A", 7).code("CODE_B", -3);
    const std::string vertex =
        "void main() { gl_Position = vec4(vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0), 0.0, "
        "1.0); }\n";
    const std::string fragment = defines.text() + "const float kNumbers[" + std::to_string(kCount) + "] = float[](" +
                                 list +
                                 ");\nout vec4 o;\nvoid main() {\n"
                                 "  int i = int(gl_FragCoord.x);\n"
                                 "  o = vec4(kNumbers[i], float(CODE_A), float(CODE_B), 0.0);\n}\n";
    ShaderProgram program;
    ASSERT_TRUE(program.build(vertex.c_str(), fragment.c_str(), "defines-test")) << fragment;

    glUseProgram(program.program());
    const std::vector<float> px = testgl::drawFloats(kCount, 1);
    glUseProgram(0);
    program.release();

    for (int i = 0; i < kCount; ++i) {
        const float got = px[static_cast<std::size_t>(i * 4)];
        EXPECT_EQ(std::memcmp(&got, &kNumbers[i], sizeof got), 0)
            << kNumbers[i] << " came through as " << got << " from the literal " << glslFloat(kNumbers[i]);
    }
    EXPECT_EQ(px[1], 7.0f);
    EXPECT_EQ(px[2], -3.0f);
}

}  // namespace
