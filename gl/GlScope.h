// The GL state the effect touches, owned for the length of one host call that uses GL (setup, a
// frame, teardown). Inside the scope a pass sets what it needs; the scope's end is the one place
// that puts state back, to what the host is promised after every call: its framebuffer and
// viewport bound, everything else at GL's initial values. Nothing is read back from GL on the
// frame path (a glGet can stall a real GPU's pipeline), so resetGLState's list is the whole of
// what the effect may change: a pass that touches any other state adds it there.
#pragma once
#include "gl/GL.h"

// The host's framebuffer and the viewport the effect draws in.
struct GlTarget {
    GLuint framebuffer = 0;
    GLint x = 0;
    GLint y = 0;
    GLsizei width = 0;
    GLsizei height = 0;
};

// Binds the target (draw and read) and its viewport: what the scope does on entry, and what a pass
// that drew into a target of its own asks for to draw into the host's again.
void bindGlTarget(const GlTarget& target);

// Binds the target (draw and read) and its viewport; unbinds the program, vertex array, array
// and pixel buffers and the 2D textures of units 0..kGlScopeTextureUnits-1 (unit 0 left active);
// disables the scissor test, and blending with factors (one, zero) and equation add; puts the
// pixel store at its initial values (alignment 4, no row length or skips).
void resetGLState(const GlTarget& target);

// Texture units the effect binds (its passes sample at most five).
constexpr int kGlScopeTextureUnits = 8;

class GlScope {
public:
    // Binds the target and a tightly packed pixel store with no unpack buffer, which uploads and
    // readbacks assume whatever the host left there.
    explicit GlScope(const GlTarget& target);
    ~GlScope() { resetGLState(target_); }
    GlScope(const GlScope&) = delete;
    GlScope& operator=(const GlScope&) = delete;

    const GlTarget& target() const { return target_; }

private:
    GlTarget target_;
};
