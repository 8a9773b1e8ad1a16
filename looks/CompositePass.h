// The look composite: one full-screen pass per frame that redraws the input picture in the
// selected look over the chosen background, replacing every pixel of the current viewport.
#pragma once
#include <string>

#include "gl/GL.h"
#include "gl/ShaderProgram.h"
#include "looks/LookFrame.h"
#include "looks/LookPreset.h"

// The "Background" options by index; the composite shader branches on the same codes.
enum BackgroundCode : int {
    kBackLook = 0,
    kBackLookKeepAlpha = 1,
    kBackOriginal = 2,
    kBackBlack = 3,
    kBackWhite = 4,
    kBackTransparent = 5,
};

constexpr float kHueTolerance = 0.07f;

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
    bool build(const char* fragmentBody = nullptr);
    void release();

    // Makes the program for this frame current, binds units 0..3 and sets every uniform (uRes
    // included). Returns false, with nothing changed, when the program is not built. The caller
    // then draws the full-screen triangle with program() and calls end(). Polls the frame's
    // variant once, without waiting.
    bool begin(const LookFrame& frame);
    // Unbinds texture units 3, 2, 1 and 0.
    void end();

    // The program begin() made current (the general program before the first begin()).
    ShaderProgram& program() { return active_ < 0 ? program_ : variants_[active_]; }

    // Test seams: whether variants were started, and whether the one for `frame` is ready.
    bool variantsStarted() const { return variantsStarted_; }
    bool variantReady(const LookFrame& frame);
    // Whether a variant started at setup is still compiling (one non-blocking poll of each). Not
    // for the frame path: an offline renderer waits for this before its first frame so that every
    // frame is drawn by the same program however fast the driver compiles.
    bool variantsCompiling();
    // Draw every frame with the general program (to compare the two).
    void setVariantsEnabled(bool enabled) { variantsEnabled_ = enabled; }

    // The per-pixel subject rules the composite knows: "Detect" codes 1..kPixelRules; any other
    // mode uses the analysis gate alone (code 0 in the shader).
    static constexpr int kPixelRules = 6;
    static constexpr int kDetectVariants = kPixelRules + 1;
    // Every look that colours the picture with every rule, plus one for frames that show the input
    // or a plain fill ("Original", amount 0, the fixed backgrounds).
    static constexpr int kColouringLooks = kLookOriginal;
    static constexpr int kVariantCount = kColouringLooks * kDetectVariants + 1;

private:
    // -1 when only the general program draws this frame correctly.
    static int variantIndex(const LookFrame& frame);
    void startVariants(const std::string& body);

    ShaderProgram program_;  // follows every uniform
    ShaderProgram variants_[kVariantCount];
    int active_ = -1;  // index into variants_, -1 for program_
    bool variantsStarted_ = false;
    bool variantsEnabled_ = true;
};
