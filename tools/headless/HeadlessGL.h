// A real OpenGL 4.1 core context without display or window: EGL on Mesa's surfaceless platform.
// Tests render into framebuffer objects of their own and read the pixels back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gl/GL.h"

namespace testgl {

class HeadlessGL {
public:
    HeadlessGL() = default;
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    // Creates the context, makes it current on this thread and loads GL entry points.
    // On failure returns false and error() says why. With `share`, the new context shares its
    // textures and sync objects with that one (for a second thread).
    bool create(const HeadlessGL* share = nullptr);
    bool makeCurrent();
    // Leaves the calling thread without a current context (so another thread can take this one).
    void releaseCurrent();
    void destroy();
    const std::string& error() const { return error_; }

private:
    bool createContext(void* shareContext);

    void* display_ = nullptr;
    void* context_ = nullptr;
    bool ownsDisplay_ = false;
    std::string error_;
};

// The process-wide context shared by a test executable (created on first use, current on the
// calling thread). Returns nullptr when no context can be made; tests then fail with the reason.
HeadlessGL* sharedContext();

// An RGBA8 colour target standing in for a host's framebuffer.
struct Framebuffer {
    GLuint fbo = 0;
    GLuint texture = 0;
    int width = 0;
    int height = 0;

    void create(int w, int h);
    void release();
    // Reads the whole target as RGBA bytes, rows bottom-up as GL stores them.
    std::vector<std::uint8_t> read() const;
};

// A texture filled from RGBA bytes (rows bottom-up), optionally placed in the lower-left corner of
// a larger allocation as hosts do with hardware textures. Linear filtering, clamped to the edge.
// A null or empty picture leaves the content undefined.
GLuint makeTexture(int w, int h, const void* rgba, int hardwareW = 0, int hardwareH = 0);
GLuint makeTexture(int w, int h, const std::vector<std::uint8_t>& rgba, int hardwareW = 0, int hardwareH = 0);
// Replaces the w x h picture in the lower-left corner of a texture made by makeTexture, as a host
// does with each decoded video frame.
void uploadTexture(GLuint texture, int w, int h, const void* rgba);
// A w x h RGBA8 texture of one (premultiplied) colour.
GLuint flatTexture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// A w x h single-channel R8 texture of one value, standing in for the vision mask or background.
GLuint flatR8Texture(int w, int h, std::uint8_t value);
// A w x h R8 texture from bytes (rows bottom-up), e.g. a mask with varying values.
GLuint r8Texture(int w, int h, const std::vector<std::uint8_t>& bytes);

// Pixel of an RGBA readback at (x, y) with y counted from the top of the picture.
struct Rgba {
    int r, g, b, a;
};
Rgba pixelTopDown(const std::vector<std::uint8_t>& pixels, int width, int height, int x, int y);

}  // namespace testgl
