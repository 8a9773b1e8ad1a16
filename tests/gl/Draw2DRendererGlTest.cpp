// Draw2DRenderer on the headless context: recorded primitives drawn into a framebuffer and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "draw/Draw2D.h"
#include "gl/Draw2DRenderer.h"
#include "gl/GlScope.h"
#include "tools/headless/HeadlessGL.h"

namespace {

constexpr int kW = 128;
constexpr int kH = 96;
constexpr float kPi = 3.14159265f;
const Draw2DColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};

int gDrawCalls = 0;
PFNGLDRAWARRAYSINSTANCEDPROC gRealDrawArraysInstanced = nullptr;
void GLAPIENTRY countingDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
    ++gDrawCalls;
    gRealDrawArraysInstanced(mode, first, count, instances);
}

class Draw2DRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testgl::sharedContext(), nullptr) << "no headless GL context";
        ASSERT_TRUE(draw.init());
        target.create(kW, kH);
    }
    void TearDown() override {
        target.release();
        draw.release();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Clears to the background, records with emit, draws the whole list and reads back (rows bottom-up).
    std::vector<std::uint8_t> render(const std::function<void(Draw2D&)>& emit, float opacity = 1.0f,
                                     const float background[4] = nullptr) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kW, kH);
        if (background)
            glClearColor(background[0], background[1], background[2], background[3]);
        else
            glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        list.begin(kW, kH);
        emit(list);
        {
            // As in a frame: the scope's end puts back what the draw leaves set.
            const GlScope scope(GlTarget{target.fbo, 0, 0, kW, kH});
            draw.draw(list, list.all(), opacity);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        return target.read();
    }

    int alphaAt(const std::vector<std::uint8_t>& px, int x, int y) const {
        return testgl::pixelTopDown(px, kW, kH, x, y).a;
    }
    int totalAlpha(const std::vector<std::uint8_t>& px) const {
        int sum = 0;
        for (std::size_t i = 3; i < px.size(); i += 4) sum += px[i];
        return sum;
    }

    Draw2D list;
    Draw2DRenderer draw;
    testgl::Framebuffer target;
};

// Expected coverage of a stroke of width w and softness s at distance d from its centre line.
float strokeCoverage(float d, float w, float s) { return std::fmin(std::fmax((w * 0.5f - d) / s + 0.5f, 0.0f), 1.0f); }

TEST_F(Draw2DRender, SolidLineHasAboutOnePixelOfAntiAliasing) {
    // Centre line at y = 40.25 so both edges fall inside pixels.
    const auto px = render([](Draw2D& d) { d.line(10, 40.25f, 110, 40.25f, 4, kWhite); });
    for (int y = 34; y <= 46; ++y) {
        const float want = strokeCoverage(std::fabs(y + 0.5f - 40.25f), 4, 0.8f) * 255.0f;
        EXPECT_NEAR(alphaAt(px, 60, y), want, 2.0f) << "row " << y;
    }
    int partial = 0;
    for (int y = 30; y < 50; ++y) {
        const int a = alphaAt(px, 60, y);
        if (a > 0 && a < 255) ++partial;
    }
    EXPECT_EQ(partial, 2);  // one soft pixel on each edge
    // Round caps: the stroke extends half its width past each end.
    EXPECT_EQ(alphaAt(px, 9, 40), 255);
    EXPECT_EQ(alphaAt(px, 6, 40), 0);
}

TEST_F(Draw2DRender, DashedLineIsLitForFiveAndAHalfOfTenPixels) {
    const float points[] = {0, 60.5f, 7, 60.5f, 128, 60.5f};
    const auto px = render([&](Draw2D& d) {
        d.line(0, 20.5f, 128, 20.5f, 3, kWhite, 10, 0);
        d.polyline(points, 3, 3, kWhite, 10, 0);  // a joint at x = 7 must not restart the pattern
    });
    for (int row : {20, 60}) {
        for (int x = 0; x < 120; ++x) {
            const float s = std::fmod(x + 0.5f, 10.0f);  // pixel centre along the line
            const int a = alphaAt(px, x, row);
            if (s > 0.5f && s < 5.0f) {
                EXPECT_GE(a, 250) << "lit at x " << x << " row " << row;
            } else if (s > 5.5f) {
                EXPECT_EQ(a, 0) << "dark at x " << x << " row " << row;
            }
        }
    }
}

TEST_F(Draw2DRender, ZeroLengthLineIsARoundDot) {
    const auto px = render([](Draw2D& d) { d.line(50, 50, 50, 50, 10, kWhite); });
    EXPECT_EQ(alphaAt(px, 50, 50), 255);
    EXPECT_EQ(alphaAt(px, 53, 49), 255);  // 4.5 px from the centre
    EXPECT_EQ(alphaAt(px, 49, 53), 255);
    EXPECT_EQ(alphaAt(px, 54, 54), 0);  // inside a square of side 10, outside the circle
    EXPECT_EQ(alphaAt(px, 45, 45), 0);
    EXPECT_NEAR(totalAlpha(px) / 255.0f, kPi * 25.0f, 2.0f);
}

TEST_F(Draw2DRender, DiscCoversItsRadius) {
    const auto px = render([](Draw2D& d) { d.disc(64, 48, 20, kWhite, 0.6f); });
    EXPECT_NEAR(totalAlpha(px) / 255.0f, kPi * 400.0f, 4.0f);
    EXPECT_EQ(alphaAt(px, 64 + 18, 48), 255);
    EXPECT_EQ(alphaAt(px, 64 + 21, 48), 0);
}

TEST_F(Draw2DRender, GlowFallsOffWithDistance) {
    const auto px = render([](Draw2D& d) { d.glow(64, 48, 10, kWhite); });
    const int centre = alphaAt(px, 64, 48), atRadius = alphaAt(px, 74, 48), far = alphaAt(px, 94, 48);
    EXPECT_GT(centre, 245);
    EXPECT_NEAR(atRadius, 255.0f * std::exp(-1.6f * 1.05f * 1.05f), 6.0f);
    EXPECT_LT(far, atRadius);
}

TEST_F(Draw2DRender, ArcSweepRules) {
    const float radius = 30;
    auto litAt = [&](const std::vector<std::uint8_t>& px, float turns) {
        // Angle from straight up, clockwise on screen.
        const float t = turns * 2.0f * kPi;
        const int x = static_cast<int>(std::floor(64 + std::sin(t) * radius));
        const int y = static_cast<int>(std::floor(48 - std::cos(t) * radius));
        return alphaAt(px, x, y);
    };
    EXPECT_EQ(totalAlpha(render([&](Draw2D& d) { d.arc(64, 48, radius, 4, 1.0f, 0.0f, kWhite); })), 0);

    const auto quarter = render([&](Draw2D& d) { d.arc(64, 48, radius, 4, 0.0f, kPi / 2, kWhite); });
    EXPECT_GT(litAt(quarter, 0.125f), 200);  // up-right
    EXPECT_EQ(litAt(quarter, 0.375f), 0);    // down-right
    EXPECT_EQ(litAt(quarter, 0.75f), 0);     // left

    for (float sweep : {2.0f * kPi, 10.0f}) {
        const auto ring = render([&](Draw2D& d) { d.arc(64, 48, radius, 4, kPi, sweep, kWhite); });
        // Everything but the last 1.5 px before the start (down, half a turn) is lit.
        for (int i = 0; i < 72; ++i) {
            const float turns = 0.5f + i / 72.0f;
            if (i > 68) continue;  // within a few pixels before the start the end fades
            EXPECT_GT(litAt(ring, turns), 200) << "sweep " << sweep << " at " << turns << " turns";
        }
    }
}

// Each primitive is drawn on a quad only as large as its lit pixels (unlit fragments cost as much
// as lit ones on a software rasteriser): no pixel the shading lights may fall outside it. Arcs
// whose sweeps start and end all around the circle, cross each of the four headings where the
// box peaks, and a ring smaller than its own stroke; lines at several angles and softnesses.
TEST_F(Draw2DRender, NoLitPixelFallsOutsideItsPrimitivesQuad) {
    const float tau = 2.0f * kPi;
    auto smooth = [](float a, float b, float x) {
        const float t = std::fmin(std::fmax((x - a) / (b - a), 0.0f), 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    auto expectLitWherever = [&](const std::vector<std::uint8_t>& px, const std::function<float(float, float)>& cover,
                                 const char* what) {
        int missing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (cover(x + 0.5f, y + 0.5f) > 0.05f && alphaAt(px, x, y) == 0) ++missing;
        EXPECT_EQ(missing, 0) << what;
    };
    for (float start : {-1.0f, 0.0f, 0.7f, 1.5707f, 3.4f, 5.5f, 8.0f})
        for (float sweep : {0.3f, 1.5708f, 3.3f, 6.2832f})
            for (float radius : {1.5f, 30.0f}) {
                const auto px = render([&](Draw2D& d) { d.arc(64, 48, radius, 4, start, sweep, kWhite); });
                const float turns = std::fmin(std::fmax(sweep / tau, 0.0f), 1.0f);
                const float edge = 1.5f / std::fmax(tau * radius, 1.0f);
                expectLitWherever(
                    px,
                    [&](float x, float y) {
                        const float qx = x - 64, qy = y - 48;
                        float ang = std::atan2(qx, -qy) / tau - start / tau + 2.0f;
                        ang -= std::floor(ang);
                        // The sweep starts hard: rounding may put a pixel right on it either side.
                        if (ang < 0.002f || ang > 0.998f) return 0.0f;
                        return strokeCoverage(std::fabs(std::hypot(qx, qy) - radius), 4, 0.8f) *
                               (1.0f - smooth(turns - edge, turns, ang));
                    },
                    ("arc from " + std::to_string(start) + " over " + std::to_string(sweep) + " radius " +
                     std::to_string(radius))
                        .c_str());
            }
    struct Stroke {
        float x0, y0, x1, y1, width;
        bool soft;
    };
    for (const Stroke l : {Stroke{10, 10, 118, 86, 1, false}, Stroke{20, 80, 100, 15, 4, false},
                           Stroke{64, 5, 64, 90, 2.5f, true}, Stroke{5, 48.3f, 120, 48.3f, 9, true}}) {
        const auto px = render([&](Draw2D& d) {
            if (l.soft)
                d.softLine(l.x0, l.y0, l.x1, l.y1, l.width, kWhite);
            else
                d.line(l.x0, l.y0, l.x1, l.y1, l.width, kWhite);
        });
        const float soft = l.soft ? std::fmax(0.5f * l.width, 0.8f) : 0.8f;
        expectLitWherever(
            px,
            [&](float x, float y) {
                const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
                const float h =
                    std::fmin(std::fmax(((x - l.x0) * dx + (y - l.y0) * dy) / (dx * dx + dy * dy), 0.0f), 1.0f);
                return strokeCoverage(std::hypot(x - l.x0 - dx * h, y - l.y0 - dy * h), l.width, soft);
            },
            l.soft ? "soft line" : "line");
    }
}

TEST_F(Draw2DRender, TranslucentOutlineHasNoDarkerCorners) {
    const auto px = render([](Draw2D& d) { d.rectOutline(20, 20, 100, 70, 4, {1, 1, 1, 0.5f}); });
    int maxAlpha = 0;
    for (std::size_t i = 3; i < px.size(); i += 4) maxAlpha = std::max<int>(maxAlpha, px[i]);
    EXPECT_LE(maxAlpha, 129);
    EXPECT_NEAR(alphaAt(px, 20, 20), 128, 1);  // corner
    EXPECT_NEAR(alphaAt(px, 60, 20), 128, 1);  // middle of the top
    EXPECT_NEAR(alphaAt(px, 99, 69), 128, 1);  // opposite corner
    EXPECT_EQ(alphaAt(px, 60, 45), 0);         // inside stays clear
}

TEST_F(Draw2DRender, PremultipliedOverOntoKnownBackground) {
    const float blue[4] = {0, 0, 1, 1};
    const auto px = render([](Draw2D& d) { d.fillRect(80, 60, 20, 10, {1, 0, 0, 0.5f}); }, 1.0f, blue);
    const testgl::Rgba in = testgl::pixelTopDown(px, kW, kH, 50, 30);
    EXPECT_NEAR(in.r, 128, 1);
    EXPECT_EQ(in.g, 0);
    EXPECT_NEAR(in.b, 128, 1);
    EXPECT_EQ(in.a, 255);
    const testgl::Rgba out = testgl::pixelTopDown(px, kW, kH, 5, 5);
    EXPECT_EQ(out.r, 0);
    EXPECT_EQ(out.b, 255);

    // Opacity scales the whole batch.
    const auto half = render([](Draw2D& d) { d.fillRect(20, 10, 80, 60, kWhite); }, 0.5f);
    EXPECT_NEAR(testgl::pixelTopDown(half, kW, kH, 50, 30).a, 128, 1);
    EXPECT_NEAR(testgl::pixelTopDown(half, kW, kH, 50, 30).r, 128, 1);
}

TEST_F(Draw2DRender, OpacityZeroOrNaNDrawsNothing) {
    const float grey[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    for (float opacity : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const auto px = render([](Draw2D& d) { d.fillRect(0, 0, kW, kH, kWhite); }, opacity, grey);
        const testgl::Rgba p = testgl::pixelTopDown(px, kW, kH, 64, 48);
        EXPECT_EQ(p.r, 51) << opacity;
        EXPECT_EQ(p.a, 51) << opacity;
    }
}

TEST_F(Draw2DRender, NaNInstanceIsDroppedAndTheRestDraws) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto px = render([&](Draw2D& d) {
        d.line(nan, 10, 100, 10, 4, kWhite);
        d.disc(64, 48, nan, kWhite, 1);
        d.fillRect(10, 10, 30, 30, {0, 1, 0, 1});
        EXPECT_EQ(d.count(), 1u);
    });
    EXPECT_EQ(testgl::pixelTopDown(px, kW, kH, 20, 20).g, 255);
    EXPECT_EQ(totalAlpha(px), 20 * 20 * 255);
}

TEST_F(Draw2DRender, OneInstancedDrawPerBatchAndNoneForAnEmptyBatch) {
    gDrawCalls = 0;
    gRealDrawArraysInstanced = glDrawArraysInstanced;
    glDrawArraysInstanced = countingDrawArraysInstanced;
    glUseProgram(0);
    list.begin(kW, kH);
    draw.draw(list, list.endBatch(), 1.0f);
    list.disc(10, 10, 5, kWhite, 1);
    draw.draw(list, Draw2DBatch{1, 1}, 1.0f);  // outside the list
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);  // an empty or foreign batch touched nothing
    EXPECT_EQ(gDrawCalls, 0);

    render([](Draw2D& d) {
        for (int i = 0; i < 500; ++i) d.line(i % kW, 0, kW - i % kW, kH, 1, kWhite);
        d.disc(10, 10, 5, kWhite, 1);
        d.arc(50, 50, 10, 2, 0, 3, kWhite);
    });
    EXPECT_EQ(gDrawCalls, 1);
    glDrawArraysInstanced = gRealDrawArraysInstanced;
}

// A batch draws exactly its own instances, wherever it starts in the list, and batches drawn
// later cover earlier ones.
TEST_F(Draw2DRender, EachBatchDrawsItsOwnRangeInTheOrderSubmitted) {
    list.begin(kW, kH);
    list.fillRect(0, 0, 64, kH, {1, 0, 0, 1});  // red left half
    const Draw2DBatch red = list.endBatch();
    list.fillRect(32, 0, kW, kH, {0, 1, 0, 1});  // green from the quarter on
    const Draw2DBatch green = list.endBatch();
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, kW, kH);
    for (const bool greenLast : {true, false}) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        draw.draw(list, greenLast ? red : green, 1.0f);
        draw.draw(list, greenLast ? green : red, 1.0f);
        const auto px = target.read();
        const testgl::Rgba left = testgl::pixelTopDown(px, kW, kH, 10, 40);
        const testgl::Rgba overlap = testgl::pixelTopDown(px, kW, kH, 48, 40);
        const testgl::Rgba right = testgl::pixelTopDown(px, kW, kH, 100, 40);
        EXPECT_EQ(left.r, 255);
        EXPECT_EQ(left.g, 0);
        EXPECT_EQ(right.g, 255);
        EXPECT_EQ(right.r, 0);
        EXPECT_EQ(overlap.g, greenLast ? 255 : 0) << (greenLast ? "green last" : "red last");
        EXPECT_EQ(overlap.r, greenLast ? 0 : 255) << (greenLast ? "green last" : "red last");
    }
    resetGLState(GlTarget{0, 0, 0, kW, kH});
}

// The renderer sets the blending it needs whatever a previous pass left, so passes need not
// put blending back between draws; the frame's GlScope does that once.
TEST_F(Draw2DRender, DrawBlendsPremultipliedWhateverBlendingItFinds) {
    const float blue[4] = {0, 0, 1, 1};
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glBlendFunc(GL_ZERO, GL_ONE);  // would keep the background untouched
    const auto px = render([](Draw2D& d) { d.fillRect(20, 10, 80, 60, {1, 0, 0, 0.5f}); }, 1.0f, blue);
    const testgl::Rgba c = testgl::pixelTopDown(px, kW, kH, 50, 30);
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.b, 128, 2);
    EXPECT_EQ(c.a, 255);
}

}  // namespace
