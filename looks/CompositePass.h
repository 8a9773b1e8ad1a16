// The look composite: one full-screen pass per frame that redraws the input picture in the
// selected look over the chosen background, replacing every pixel of the current viewport.
#pragma once
#include <string>

#include "gl/GL.h"
#include "gl/RenderTarget.h"
#include "gl/ShaderProgram.h"
#include "looks/LookFrame.h"
#include "core/LookTable.h"

class CompositePass {
public:
    // Builds "sentrylume-bg" from the shared vertex stage and the composite body. A different
    // body can be passed to exercise the failure path.
    //
    // When the driver compiles in the background (GL_KHR_parallel_shader_compile), it also starts
    // every specialised variant here: the same body with the look and the detect mode fixed as
    // constants. A software rasteriser runs both sides of every branch, uniform or not, so the
    // general program pays for all seven looks and all six detect rules on every pixel; the
    // variants pay for one. They are never compiled on the frame path: a driver without the
    // extension, or a variant still compiling, draws with the general program.
    //
    // Also builds the point-cloud cell pass "sentrylume-cloud" (see prepare()), and with background
    // compilation its variants, one per detect mode, the same way.
    bool build(const char* fragmentBody = nullptr);
    // Releases every program, the cell pass's vertex array and its target.
    void release();

    // The composite's pre-pass, run before the caller binds the composite's own target. On frames
    // that show the "Point Cloud" look it draws the subject and edge strength at every dot cell's
    // centre into the cell target, one texel per cell: they depend on the cell alone, and the
    // composite would otherwise evaluate them again for every pixel of the cell. The target is made
    // or resized here (no GL call on a steady size) and released on frames without the look.
    // Leaves the cell target bound when it draws.
    void prepare(const LookFrame& frame);

    // Makes the program for this frame current, binds units 0..3 and sets every uniform (uRes
    // included). Returns false, with nothing changed, when the program is not built. The caller
    // then draws the full-screen triangle with program() and calls end(). Polls the frame's
    // variant once, without waiting.
    bool begin(const LookFrame& frame);
    // Unbinds texture units 4 to 0.
    void end();

    // The program begin() made current (the general program before the first begin()).
    ShaderProgram& program() { return active_ < 0 ? program_ : variants_[active_]; }

    // Test seams: whether variants were started, and whether the ones for `frame` (composite and,
    // on point-cloud frames, cell pass) are ready.
    bool variantsStarted() const { return variantsStarted_; }
    bool variantReady(const LookFrame& frame);
    // Whether a variant started at setup is still compiling (one non-blocking poll of each). Not
    // for the frame path: an offline renderer waits for this before its first frame so that every
    // frame is drawn by the same program however fast the driver compiles.
    bool variantsCompiling();
    // Draw every frame with the general program (to compare the two).
    void setVariantsEnabled(bool enabled) { variantsEnabled_ = enabled; }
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
    // -1 when only the general program draws this frame correctly.
    static int variantIndex(const LookFrame& frame);
    // The frame's subject rule: its detect mode, or 0 for the modes that use the gate alone.
    static int detectVariant(const LookFrame& frame);
    // Whether prepare() draws the cells for this frame.
    static bool showsCloud(const LookFrame& frame);
    // The cell program for the frame: its detect mode's variant once compiled, else the general one.
    ShaderProgram& cellProgramFor(const LookFrame& frame);
    void startVariants(const std::string& body);
    // Binds the input picture and the analysis (units 0..2) and sets the uniforms of the subject
    // rules, which the composite and the cell pass share. The program must be current.
    static void setSubjectInputs(ShaderProgram& p, const LookFrame& frame);

    ShaderProgram program_;  // follows every uniform
    ShaderProgram variants_[kVariantCount];
    int active_ = -1;  // index into variants_, -1 for program_
    bool variantsStarted_ = false;
    bool variantsEnabled_ = true;

    ShaderProgram cellProgram_;  // follows uDet
    ShaderProgram cellVariants_[kDetectVariants];
    RenderTarget cells_;
    GLuint cellVertexArray_ = 0;
};
