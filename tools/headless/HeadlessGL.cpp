/*
 * Opens an OpenGL context through EGL without a window or surface, and supplies framebuffer,
 * texture and pixel helpers to use with it. HeadlessGL initialises a display, or borrows the one
 * of the context it shares with, then creates a context, makes it current and loads the entry
 * points through GLEW. The helpers that call GL need a context current on the calling thread
 * first. Those that make textures return GL names for the caller to delete, and leave the 2D
 * texture binding at 0.
 */
#include "tools/headless/HeadlessGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace testgl {

HeadlessGL::~HeadlessGL() { destroy(); }

bool HeadlessGL::create(const HeadlessGL* share) {
    if (share) {
        // The display is the other context's: it stays initialised as long as that one.
        display_ = share->display_;
        // ownsDisplay_ is not set on this path, so destroy() here removes the context but leaves
        // the display to the object that initialised it.
        return share->display_ && createContext(share->context_);
    }
    // This entry point belongs to an EGL extension, so it is looked up at run time.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error_ = "eglGetPlatformDisplayEXT missing";
        return false;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
        error_ = "no surfaceless EGL display";
        return false;
    }
    // Recorded before the context is made, so that destroy() still terminates the display if
    // createContext() fails.
    display_ = dpy;
    ownsDisplay_ = true;
    return createContext(nullptr);
}

bool HeadlessGL::createContext(void* shareContext) {
    EGLDisplay dpy = static_cast<EGLDisplay>(display_);
    // EGL starts each thread with OpenGL ES as the bound API, so desktop GL must be chosen before
    // the context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "eglBindAPI(EGL_OPENGL_API) failed";
        return false;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count == 0) {
        // Surfaceless contexts need no surface type; accept any GL-capable config.
        const EGLint anyGL[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        // With no match at all, creation still goes ahead with a null config, which EGL accepts
        // where it supports contexts without one.
        if (!eglChooseConfig(dpy, anyGL, &config, 1, &count) || count == 0) config = nullptr;
    }
    const EGLint contextAttribs[] = {
        EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 1, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext ctx = eglCreateContext(
        dpy, config, shareContext ? static_cast<EGLContext>(shareContext) : EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        error_ = "eglCreateContext(4.1 core) failed";
        return false;
    }
    // makeCurrent() reads context_, so it has to be set first. If a later step fails, destroy()
    // still finds the context and deletes it.
    context_ = ctx;
    if (!makeCurrent()) return false;
    // Makes GLEW look up entry points even when it does not see their extension advertised; a core
    // profile no longer offers the single extension string that older GLEW code reads.
    glewExperimental = GL_TRUE;
    GLenum code = glewInit();
    // GLEW also probes the window-system layer, which has no display here; what matters is that
    // the core entry points arrived.
    if (code != GLEW_OK && !glCreateShader) {
        error_ = "glewInit failed and entry points are missing";
        return false;
    }
    // Start-up can leave GL errors queued; emptying the queue keeps them from being blamed on the
    // first caller that checks.
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

bool HeadlessGL::makeCurrent() {
    if (!display_ || !context_) return false;
    // With no surface there is no usable default framebuffer, so drawing needs a framebuffer
    // object bound.
    if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context_))) {
        error_ = "eglMakeCurrent failed";
        return false;
    }
    return true;
}

void HeadlessGL::releaseCurrent() {
    if (display_) eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void HeadlessGL::destroy() {
    if (display_) {
        EGLDisplay dpy = static_cast<EGLDisplay>(display_);
        // Unbinds only when this context is the one current on this thread, so another object's
        // context stays in place. The context is deleted before the display is terminated, and the
        // cleared members make a second call, such as the one from the destructor, harmless.
        if (eglGetCurrentContext() == static_cast<EGLContext>(context_))
            eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_) eglDestroyContext(dpy, static_cast<EGLContext>(context_));
        if (ownsDisplay_) eglTerminate(dpy);
    }
    display_ = nullptr;
    context_ = nullptr;
    ownsDisplay_ = false;
}

// The first call builds the object and later calls reuse it, so a failed creation is not tried
// again. It is not deleted and lasts as long as the process. Each call makes the context current,
// since another may have been bound in between.
HeadlessGL* sharedContext() {
    static HeadlessGL* gl = [] {
        auto* c = new HeadlessGL();
        if (!c->create()) return c;
        return c;
    }();
    if (!gl->makeCurrent()) return nullptr;
    return gl;
}

void Framebuffer::create(int w, int h) {
    // Frees the earlier objects, so one Framebuffer can be created again at another size without
    // leaking them.
    release();
    width = w;
    height = h;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Framebuffer::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    fbo = texture = 0;
    width = height = 0;
}

std::vector<std::uint8_t> Framebuffer::read() const {
    // The cast comes first so that the product is computed in size_t and not in int.
    std::vector<std::uint8_t> out(static_cast<size_t>(width) * height * 4);
    GLint previous = 0;
    // The read binding is saved and put back, so a readback in the middle of a test does not
    // redirect later reads.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return out;
}

namespace {

void setLinearClamped() {
    // The texture has one level only. GL's default minifying filter expects mipmaps and would
    // leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

GLuint makeTexture(int w, int h, const void* rgba, int hardwareW, int hardwareH) {
    // The allocation is never smaller than the picture: w 100 with hardwareW 128 gives 128, and
    // the default of 0 gives 100.
    int hw = hardwareW > w ? hardwareW : w;
    int hh = hardwareH > h ? hardwareH : h;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Storage is allocated empty and filled separately, because the source rows are w pixels long
    // and the allocation may be wider.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hw, hh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (rgba) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    setLinearClamped();
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

GLuint makeTexture(int w, int h, const std::vector<std::uint8_t>& rgba, int hardwareW, int hardwareH) {
    return makeTexture(w, h, rgba.empty() ? nullptr : rgba.data(), hardwareW, hardwareH);
}

// Writes into the existing storage, so w x h must fit inside it.
void uploadTexture(GLuint texture, int w, int h, const void* rgba) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

GLuint flatTexture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    return makeTexture(w, h, rgba);
}

GLuint flatR8Texture(int w, int h, std::uint8_t value) {
    return r8Texture(w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h, value));
}

GLuint r8Texture(int w, int h, const std::vector<std::uint8_t>& bytes) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Rows here are w single bytes. Under the default alignment of 4, GL would step 8 bytes for a
    // row of 5, skewing the picture and reading past the end of bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    setLinearClamped();
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

// Flips y because readback rows run bottom-up: in a 4 x 3 picture, (1, 0) is pixel (3 - 1 - 0) * 4
// + 1 = 9, at byte 36. The coordinates must lie inside the picture, as they are not checked.
Rgba pixelTopDown(const std::vector<std::uint8_t>& pixels, int width, int height, int x, int y) {
    size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

}  // namespace testgl
