// The look composite: one full-screen pass per frame that redraws the input picture in the
// selected look over the chosen background, replacing every pixel of the current viewport.
#pragma once
#include <string>

#include "gl/GL.h"
#include "gl/RenderTarget.h"
#include "gl/ProgramVariants.h"
#include "gl/ShaderProgram.h"
#include "looks/LookFrame.h"
#include "core/LookTable.h"

class CompositePass {
public:
    // Builds "sentrylume-bg" from the shared vertex stage and the composite body. A different
    // body can be passed to exercise the failure path. `builds` is the list that answers whether
    // any variant is still compiling (gl/ProgramVariants.h).
    //
    // With a driver that compiles in the background it also starts every specialised variant
    // here: the same body with the look and the detect mode fixed as codes. The general program
    // pays for all seven looks and all six detect rules on every pixel; the variants pay for one.
    //
    // Also builds the point-cloud cell pass "sentrylume-cloud" (see prepare()), and with background
    // compilation its variants, one per detect mode, the same way.
    bool build(const char* fragmentBody = nullptr, BackgroundBuilds* builds = nullptr);
    // Releases every program, the cell pass's vertex array and its target.
    void release();

    // The composite's pre-pass, run before the caller binds the composite's own target. On frames
    // that show the "Point Cloud" look it draws the subject and edge strength at every dot cell's
    // centre into the cell target, one texel per cell: they depend on the cell alone, and the
    // composite would otherwise evaluate them again for every pixel of the cell. The target is made
    // or resized here (no GL call on a steady size) and released on frames without the look.
    // Leaves the cell target, its program and textures bound when it draws.
    void prepare(const LookFrame& frame);

    // Makes the program for this frame current, binds units 0..4 and sets every uniform (uRes
    // included). Returns false, with nothing changed, when the program is not built. The caller
    // then draws the full-screen triangle with program(); what is bound stays for the frame's
    // GlScope to put back. Polls the frame's variant once, without waiting.
    bool begin(const LookFrame& frame);

    // The program begin() made current (the general program before the first begin()).
    ShaderProgram& program() { return active_ ? *active_ : variants_.general(); }

    // The composite's programs and the cell pass's, for tests and benchmarks (to wait for them, to
    // draw with the general programs only).
    ProgramVariants& variants() { return variants_; }
    ProgramVariants& cellVariants() { return cellVariants_; }
    // The variant that draws a frame (-1 when only the general program draws it correctly), and
    // the cell pass's for frames that show the point cloud.
    static int variantIndex(const LookFrame& frame);
    static int cellVariantIndex(const LookFrame& frame);
    // The cell target's texture (0 when it does not exist).
    GLuint cellTexture() const { return cells_.color.texture; }

    // Side of a point-cloud dot cell in output pixels at an output scale (max(height / 1080, 0.5)).
    static float cloudCellSize(float scale);
    // Cells along an output side of `outputSize` pixels: enough for every pixel centre.
    static int cloudCellCount(int outputSize, float cellSize);

    // The per-pixel subject rules the composite knows: "Detect" codes 1..kPixelRules; any other
    // mode uses the analysis gate alone (code 0 in the shader).
    static constexpr int kPixelRules = 6;
    static constexpr int kDetectVariants = kPixelRules + 1;
    // Every look that colours the picture with every rule, plus one for frames that show the input
    // or a plain fill ("Original", amount 0, the fixed backgrounds).
    static constexpr int kColouringLooks = kLookOriginal;
    static constexpr int kVariantCount = kColouringLooks * kDetectVariants + 1;

private:
    // Whether the frame's picture shows the look at all (rather than the input or a plain fill).
    static bool lookShown(const LookFrame& frame);
    // Whether prepare() draws the cells for this frame.
    static bool showsCloud(const LookFrame& frame);
    // Binds the input picture and the analysis (units 0..2) and sets the uniforms of the subject
    // rules, which the composite and the cell pass share. The program must be current.
    static void setSubjectInputs(ShaderProgram& p, const LookFrame& frame);

    ProgramVariants variants_;         // the general program follows every uniform
    ShaderProgram* active_ = nullptr;  // what begin() made current
    ProgramVariants cellVariants_;     // the general program follows uDet
    RenderTarget cells_;
    GLuint cellVertexArray_ = 0;
};
