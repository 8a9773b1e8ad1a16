// The look composite: one full-screen pass per frame that redraws the input picture in the
// selected look over the chosen background, replacing every pixel of the current viewport.
#pragma once
#include "gl/GL.h"
#include "gl/ShaderProgram.h"

// Everything the composite reads in one frame. Textures may be 0 (no input, no analysis yet).
struct CompositeFrame {
    GLuint inputTexture = 0;  // premultiplied RGBA; 0 forces the "Black" background
    float maxU = 1.0f;
    float maxV = 1.0f;
    GLuint bgTexture = 0;
    GLuint maskTexture = 0;
    int gridWidth = 0;
    int gridHeight = 0;
    bool inkRan = false;      // look 4 with an input: the ink pass ran (or tried to) this frame
    GLuint inkTexture = 0;    // latest ink image when inkRan
    int width = 0;            // output size in pixels
    int height = 0;
    int look = 0;             // rounded "Look"
    int background = 0;       // rounded "Background"
    int detectMode = 1;       // detect mode in force, "Auto" resolved
    float threshold = 0.45f;
    float lumThreshold = 0.5f;
    float hue = 0.07f;
    float amount = 1.0f;
    double elapsedTime = 0.0;
    float cloudDensity = 0.7f;
    float scale = 1.0f;
    float flash = 0.0f;
    float main[3] = {0.1f, 0.1f, 0.1f};
};

constexpr float kHueTolerance = 0.07f;

class CompositePass {
public:
    // Builds "sentrylume-bg" from the shared vertex stage and the composite body. A different
    // body can be passed to exercise the failure path.
    bool build(const char* fragmentBody = nullptr);
    void release();

    // Makes the program current, binds units 0..3 and sets every uniform (uRes included). Returns
    // false, with nothing changed, when the program is not built. The caller then draws the
    // full-screen triangle and calls end().
    bool begin(const CompositeFrame& frame);
    // Unbinds texture units 3, 2, 1 and 0.
    void end();

    ShaderProgram& program() { return program_; }

private:
    ShaderProgram program_;
};
