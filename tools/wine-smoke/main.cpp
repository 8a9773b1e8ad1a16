// Windows smoke host: hidden window, WGL 4.1 core context, the plugin DLL driven only through
// plugMain. Prints what it sees and exits non-zero when the plugin misbehaves.
#include <windows.h>

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ffgl/FFGL.h"

namespace {

using PlugMainFn = FFMixed(FF_CALL*)(FFUInt32, FFMixed, FFInstanceID);
using SetLogFn = void(FF_CALL*)(PFNLog);

// GetProcAddress hands out a generic function pointer; going through void(*)() says the cast
// to the real signature is intended.
template <typename Fn, typename Proc>
Fn procAs(Proc proc) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

void FF_CALL printLog(const char* message) { std::printf("plugin log: %s\n", message); }

// The members share storage and the pointer is wider than the integer in a 64-bit build, so
// clearing it first leaves no stray upper bytes.
FFMixed value(FFUInt32 v) {
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = v;
    return m;
}
FFMixed pointer(void* p) {
    FFMixed m;
    m.PointerValue = p;
    return m;
}

// WGL gives out its extension functions only while some context is current. A legacy context is
// therefore made first, used to look up the attribute-based creation call, and then replaced by
// the core one. The window and its device context stay alive until the process ends.
bool makeContext() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SentrylumeSmoke";
    // A private device context keeps its pixel format for the life of the window.
    wc.style = CS_OWNDC;
    RegisterClassA(&wc);
    // Without WS_VISIBLE the window never shows; its small size is irrelevant because the frames
    // go to a framebuffer object.
    HWND hwnd = CreateWindowA(wc.lpszClassName, "smoke", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                              wc.hInstance, nullptr);
    if (!hwnd) return false;
    HDC dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    int format = ChoosePixelFormat(dc, &pfd);
    if (!format || !SetPixelFormat(dc, format, &pfd)) return false;
    HGLRC legacy = wglCreateContext(dc);
    if (!legacy || !wglMakeCurrent(dc, legacy)) return false;
    using CreateAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
    auto createAttribs = procAs<CreateAttribs>(wglGetProcAddress("wglCreateContextAttribsARB"));
    if (!createAttribs) return false;
    // Pairs of name and value, ended by the single zero.
    const int attribs[] = {0x2091 /*MAJOR*/, 4, 0x2092 /*MINOR*/, 1, 0x9126 /*PROFILE_MASK*/, 1 /*CORE*/, 0};
    HGLRC core = createAttribs(dc, nullptr, attribs);
    if (!core) return false;
    // The core context becomes current before the legacy one goes, so the deleted context is no
    // longer in use.
    wglMakeCurrent(dc, core);
    wglDeleteContext(legacy);
    // Some GLEW releases ask for extensions in a way a core profile rejects; this flag makes them
    // load the entry points regardless.
    glewExperimental = GL_TRUE;
    glewInit();
    // Loading can leave a GL error behind, which main would otherwise count against the plugin in
    // its final check.
    while (glGetError() != GL_NO_ERROR) {
    }
    // This function is newer than the GL 1.1 that Windows exports directly, so a non-null pointer
    // shows that the loading worked.
    return glCreateShader != nullptr;
}

}  // namespace

// The exit code names the stage that failed: 2 context, 3 loading the DLL, 4 exports, 5 plugin
// info, 6 initialise, 7 instantiate, and 1 for bad frames or pixels. The context comes first
// because the plugin's GL work needs one that is current.
int main(int argc, char** argv) {
    const char* dllPath = argc > 1 ? argv[1] : "ORVEX_Sentrylume.dll";
    if (!makeContext()) {
        std::printf("FAIL: no WGL 4.1 core context\n");
        return 2;
    }
    std::printf("GL: %s | %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    HMODULE dll = LoadLibraryA(dllPath);
    if (!dll) {
        std::printf("FAIL: LoadLibrary(%s) error %lu\n", dllPath, GetLastError());
        return 3;
    }
    auto plugMainFn = procAs<PlugMainFn>(GetProcAddress(dll, "plugMain"));
    auto setLog = procAs<SetLogFn>(GetProcAddress(dll, "SetLogCallback"));
    if (!plugMainFn || !setLog) {
        std::printf("FAIL: exports missing\n");
        return 4;
    }
    // Installed before the first plugMain call, so that messages from the start-up calls are
    // printed too.
    setLog(printLog);
    auto* info = static_cast<PluginInfoStruct*>(plugMainFn(FF_GET_INFO, value(0), nullptr).PointerValue);
    if (!info) {
        std::printf("FAIL: no plugin info\n");
        return 5;
    }
    // Name and id are fixed-size character arrays that need not end in a zero; the precisions stop
    // the print at 16 and 4 characters.
    std::printf("plugin: %.16s id %.4s API %u.%u type %u\n", info->PluginName, info->PluginUniqueID,
                info->APIMajorVersion, info->APIMinorVersion, info->PluginType);
    auto* extended =
        static_cast<PluginExtendedInfoStruct*>(plugMainFn(FF_GET_EXTENDED_INFO, value(0), nullptr).PointerValue);
    if (!extended) {
        std::printf("FAIL: no extended info\n");
        return 5;
    }
    // The effect's own version, as hosts show it.
    std::printf("plugin version: %u.%u\n", extended->PluginMajorVersion, extended->PluginMinorVersion);
    if (plugMainFn(FF_INITIALISE_V2, value(0), nullptr).UIntValue != FF_SUCCESS) {
        std::printf("FAIL: initialise\n");
        return 6;
    }
    unsigned params = plugMainFn(FF_GET_NUM_PARAMETERS, value(0), nullptr).UIntValue;
    std::printf("parameters: %u\n", params);

    const int w = 320, h = 180;
    GLuint target = 0, fbo = 0, input = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, w, h);

    glGenTextures(1, &input);
    glBindTexture(GL_TEXTURE_2D, input);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps. With only level 0 uploaded, the texture would
    // be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    FFGLViewportStruct viewport = {0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    FFMixed inst = plugMainFn(FF_INSTANTIATE_GL, pointer(&viewport), nullptr);
    // Failure can show as a null pointer or as the FF_FAIL code in the integer member of the same
    // union.
    if (!inst.PointerValue || inst.UIntValue == FF_FAIL) {
        std::printf("FAIL: instantiate\n");
        return 7;
    }
    // Look "Cyber HUD" (row 5) with simulated targets, so the HUD has subjects without a scene.
    SetParameterStruct look = {0, value(0)};
    float five = 5.0f, seven = 7.0f;
    // Float parameters travel as raw bits in the integer member: 5.0f is sent as 0x40A00000.
    // Assigning the number would send the integer 5, which reads back as a float close to zero.
    std::memcpy(&look.NewParameterValue.UIntValue, &five, 4);
    plugMainFn(FF_SET_PARAMETER, pointer(&look), inst.PointerValue);
    SetParameterStruct detect = {12, value(0)};
    std::memcpy(&detect.NewParameterValue.UIntValue, &seven, 4);
    plugMainFn(FF_SET_PARAMETER, pointer(&detect), inst.PointerValue);

    std::vector<unsigned char> scene(static_cast<size_t>(w) * h * 4);
    // Picture size and texture size are equal, so the picture fills the whole texture.
    FFGLTextureStruct tex = {static_cast<FFUInt32>(w), static_cast<FFUInt32>(h), static_cast<FFUInt32>(w),
                             static_cast<FFUInt32>(h), input};
    FFGLTextureStruct* inputs[1] = {&tex};
    // One input, and the framebuffer the plugin has to draw its result into.
    ProcessOpenGLStruct frame = {1, inputs, fbo};
    int failures = 0;
    for (int f = 0; f < 30; ++f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A bright block of 47 by 79 pixels on a dark ground moves 6 pixels a frame. Its
                // centre goes from x = 40 in frame 0 to x = 214 in frame 29, so it never leaves
                // the 320 pixel picture.
                bool lit = std::abs(x - (40 + f * 6)) < 24 && std::abs(y - 90) < 40;
                unsigned char v = lit ? 230 : 20;
                unsigned char* p = &scene[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        glBindTexture(GL_TEXTURE_2D, input);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scene.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // A failed frame is counted and the loop goes on, so the summary shows how many of the 30
        // failed.
        if (plugMainFn(FF_PROCESS_OPENGL, pointer(&frame), inst.PointerValue).UIntValue != FF_SUCCESS) ++failures;
    }
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
    // The plugin may have left another framebuffer bound. What is read back is the state after the
    // last frame.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    long opaque = 0, bright = 0;
    for (size_t i = 0; i < out.size(); i += 4) {
        if (out[i + 3] > 200) ++opaque;
        // The sum goes up to 765, so this asks for an average above 200 per channel: the block's
        // 230 gives 690 and counts, the ground's 20 gives 60 and does not.
        if (out[i] + out[i + 1] + out[i + 2] > 600) ++bright;
    }
    // Fetched before the teardown, so errors raised while the instance is removed do not enter the
    // verdict.
    GLenum err = glGetError();
    // The instance goes before the plugin as a whole, while the context is still current for
    // freeing GL objects.
    plugMainFn(FF_DEINSTANTIATE_GL, value(0), inst.PointerValue);
    plugMainFn(FF_DEINITIALISE, value(0), nullptr);
    std::printf("frames: 30, failed: %d, opaque pixels: %ld of %d, bright pixels: %ld, GL error: 0x%x\n", failures,
                opaque, w * h, bright, err);
    // The picture has 57600 pixels, so more than 28800 must be opaque.
    bool ok = failures == 0 && opaque > w * h / 2 && bright > 0 && err == GL_NO_ERROR;
    std::printf("%s\n", ok ? "SMOKE OK" : "SMOKE FAIL");
    return ok ? 0 : 1;
}
