/*
 * Tallies GL calls by kind and passes each one on unchanged to the real entry point. Two kinds of
 * interceptor feed one shared tally: wrappers swapped into GLEW's function pointers, and GL 1.1
 * functions defined at the bottom that look up the next definition of their own name. The tally
 * moves only between start and stop and only inside the plugin, but shader sources and attachments
 * are recorded at any time, so a draw can later be charged to the pass of the program in use.
 * Install therefore has to precede the building of the programs, while start can come much later.
 */
#include "tests/perf/GlCallLedger.h"

#include <dlfcn.h>

#include <map>
#include <sstream>
#include <string>
#include <type_traits>

#include "embedded/EmbeddedFile.h"
#include "gl/GL.h"
#include "tests/support/PluginScope.h"

namespace perf {
namespace {

// Render-thread only: the plugin's glyph worker makes no GL calls.
bool gCounting = false;
// Cleared by start and left intact by stop, so the last tally stays here until the next start.
GlFrameCounts gCounts;

// Both conditions must hold, so GL calls that the test or host makes between start and stop are
// forwarded but not tallied.
bool active() { return gCounting && testrig::insidePlugin(); }
// Indexes the tally directly, so the argument must be a real counter and not GlCounterCount.
void note(GlCounter c) {
    if (active()) ++gCounts.n[c];
}

// RTLD_NEXT starts the search after the object that contains this code. A lookup in default order
// could find this executable's own glFinish or glDrawArrays again, and the forwarding call would
// recurse without end. Callers use the result unchecked, so a library later in the search order
// has to define the name.
template <typename Fn>
Fn nextDefinition(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Lets the ledger read GL state without passing through the counting glGetIntegerv below;
// otherwise each tallied draw would also add a state query that the plugin never made.
void GLAPIENTRY realGetIntegerv(GLenum pname, GLint* data) {
    static const auto real = nextDefinition<void(GLAPIENTRY*)(GLenum, GLint*)>("glGetIntegerv");
    real(pname, data);
}

// Which pass each program belongs to, learnt while programs are built: the source handed to
// glShaderSource is compared with the embedded fragment files, and the program inherits the pass
// of the fragment stage attached to it. (Stages are detached after a successful link, so the
// source cannot be asked for later.)
std::map<GLuint, GlCounter>& shaderPasses() {
    // Keyed by shader name. When GL reuses a name, the next glShaderSource on it overwrites the
    // old entry.
    static std::map<GLuint, GlCounter> passes;
    return passes;
}
// Holds only programs with a recognised stage; one that is absent counts under OtherDraws.
std::map<GLuint, GlCounter>& programPasses() {
    static std::map<GLuint, GlCounter> passes;
    return passes;
}

// Looks for the embedded file anywhere inside the source instead of asking for equality, so text
// put before or after it, such as a version line, does not spoil the match. The first match in
// table order wins, and vertex stages or unknown fragments give OtherDraws.
GlCounter passOfSource(const std::string& source) {
    struct Stage {
        const char* file;
        GlCounter counter;
    };
    static const Stage kStages[] = {{"vision_ana.frag.glsl", AnalysisDraws},
                                    {"ink.frag.glsl", InkDraws},
                                    {"ink_noise.frag.glsl", InkNoiseDraws},
                                    {"composite.frag.glsl", CompositeDraws},
                                    {"cloud_cells.frag.glsl", CloudCellDraws},
                                    {"draw2d.frag.glsl", Draw2DDraws},
                                    {"text.frag.glsl", TextDraws}};
    for (const Stage& s : kStages) {
        const char* text = embeddedShaders::text(s.file);
        // An empty text has to be skipped: find reports an empty string at position 0 of any
        // source, so that entry would claim every shader.
        if (*text && source.find(text) != std::string::npos) return s.counter;
    }
    return OtherDraws;
}

// Filled by swapIn during install. The wrappers call through these without a check, which holds
// because a wrapper is reachable through its GLEW slot only after the original was saved.
PFNGLSHADERSOURCEPROC realShaderSource;
PFNGLATTACHSHADERPROC realAttachShader;

// Joins the pieces by GL's own rules before identifying the source, since an embedded file may be
// only one of several strings or be split between them.
void GLAPIENTRY shaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::string source;
    for (GLsizei i = 0; strings && i < count; ++i) {
        if (!strings[i]) continue;
        // A missing length array or a negative length means the string is null-terminated. With
        // lengths {5, -1}, five bytes of the first string are taken, then the whole second string.
        if (lengths && lengths[i] >= 0)
            source.append(strings[i], static_cast<std::size_t>(lengths[i]));
        else
            source += strings[i];
    }
    note(ShaderBuilds);
    // Not gated by active(), unlike the note above, so shaders built before start are still known
    // when their draws are counted.
    shaderPasses()[shader] = passOfSource(source);
    realShaderSource(shader, count, strings, lengths);
}

void GLAPIENTRY attachShader(GLuint program, GLuint shader) {
    const auto pass = shaderPasses().find(shader);
    // Skipping OtherDraws makes the attach order irrelevant: if the ink fragment stage comes first
    // and the vertex stage second, the program keeps InkDraws instead of being overwritten.
    if (pass != shaderPasses().end() && pass->second != OtherDraws) programPasses()[program] = pass->second;
    realAttachShader(program, shader);
}

// Uses find because operator[] would insert a zero value for an unknown program, and zero is
// AnalysisDraws.
GlCounter drawCounterFor(GLuint program) {
    const auto pass = programPasses().find(program);
    return pass == programPasses().end() ? OtherDraws : pass->second;
}

void noteDraw() {
    // Leaves before the program query, so uncounted draws cost no extra GL call.
    if (!active()) return;
    GLint program = 0;
    realGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // Program 0, meaning none in use, has no entry and falls to OtherDraws.
    ++gCounts.n[drawCounterFor(static_cast<GLuint>(program))];
}

bool packBufferBound() {
    GLint buffer = 0;
    realGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &buffer);
    return buffer != 0;
}

// A GLEW pointer replaced by a wrapper that notes one counter and calls the saved entry point.
template <auto* Slot, GlCounter K, typename Fn = std::remove_pointer_t<decltype(Slot)>>
struct Counted;
// Splits the function pointer type into return and argument types, so one template fits every
// signature. For __glewUniform1f, R is void and A is GLint, GLfloat. Each slot gets its own
// instantiation and thus its own saved pointer.
template <auto* Slot, GlCounter K, typename R, typename... A>
struct Counted<Slot, K, R(GLAPIENTRY*)(A...)> {
    static inline R(GLAPIENTRY* real)(A...) = nullptr;
    static R GLAPIENTRY wrapper(A... a) {
        note(K);
        return real(a...);
    }
    static void install() {
        // A null slot is an entry point GLEW has not loaded; it stays null so that callers testing
        // for it still see it missing. A slot already holding the wrapper is skipped too, as
        // saving it would make the wrapper call itself forever.
        if (*Slot == nullptr || *Slot == &wrapper) return;
        real = *Slot;
        *Slot = &wrapper;
    }
    // Turns false again when a later glewInit rewrites the slot.
    static bool installed() { return *Slot == &wrapper; }
};

// Wrappers that look at their arguments.
PFNGLDRAWARRAYSINSTANCEDPROC realDrawArraysInstanced;
PFNGLDRAWELEMENTSINSTANCEDPROC realDrawElementsInstanced;
PFNGLMULTIDRAWARRAYSPROC realMultiDrawArrays;
PFNGLDRAWRANGEELEMENTSPROC realDrawRangeElements;
PFNGLMAPBUFFERRANGEPROC realMapBufferRange;
PFNGLCLIENTWAITSYNCPROC realClientWaitSync;

// Adds one draw per call, however many instances it asks for.
void GLAPIENTRY drawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
    noteDraw();
    realDrawArraysInstanced(mode, first, count, instances);
}
void GLAPIENTRY drawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances) {
    noteDraw();
    realDrawElementsInstanced(mode, count, type, indices, instances);
}
// One call is one draw here as well: a call with draws = 5 adds 1, not 5.
void GLAPIENTRY multiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count, GLsizei draws) {
    noteDraw();
    realMultiDrawArrays(mode, first, count, draws);
}
void GLAPIENTRY drawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                  const void* indices) {
    noteDraw();
    realDrawRangeElements(mode, start, end, count, type, indices);
}
void* GLAPIENTRY mapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
    note(BufferMaps);
    // A mapping for writing is noted twice, once as a map and once as an upload; a read-only
    // mapping adds just the map.
    if (access & GL_MAP_WRITE_BIT) note(BufferUploads);
    return realMapBufferRange(target, offset, length, access);
}
// Asking whether a compile or link succeeded waits for the compiler; asking whether it has
// finished (the background-compile extension's query) does not.
PFNGLGETPROGRAMIVPROC realGetProgramiv;
PFNGLGETSHADERIVPROC realGetShaderiv;
void GLAPIENTRY getProgramiv(GLuint program, GLenum pname, GLint* params) {
    if (pname != GL_COMPLETION_STATUS_KHR) note(StatusWaits);
    realGetProgramiv(program, pname, params);
}
void GLAPIENTRY getShaderiv(GLuint shader, GLenum pname, GLint* params) {
    if (pname != GL_COMPLETION_STATUS_KHR) note(StatusWaits);
    realGetShaderiv(shader, pname, params);
}
// Sorted by the timeout argument before the call, so a non-zero timeout counts as blocking even
// when the fence has already been signalled.
GLenum GLAPIENTRY clientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
    note(timeout > 0 ? BlockingWaits : FencePolls);
    return realClientWaitSync(sync, flags, timeout);
}

// Same guards as Counted::install, for wrappers written by hand. The original is saved before the
// slot changes, so the wrapper has a target from its first call.
template <typename Fn>
void swapIn(Fn& slot, Fn& saved, Fn wrapper) {
    if (slot == nullptr || slot == wrapper) return;
    saved = slot;
    slot = wrapper;
}

}  // namespace

// The names follow the enum's order. A new counter needs its name at the same position; a missing
// one at the end would leave a null pointer in the array.
const char* glCounterName(GlCounter counter) {
    static const char* const kNames[GlCounterCount] = {
        "analysis draws",  "ink draws",     "ink noise draws",  "composite draws",  "cloud cell draws",
        "draw2d draws",    "text draws",    "other draws",      "buffer uploads",   "buffer maps",
        "texture uploads", "mipmap builds", "program changes",  "state changes",    "uniform sets",
        "uniform lookups", "state queries", "object creations", "fences",           "fence polls",
        "finishes",        "flushes",       "client readbacks", "packed readbacks", "blocking waits",
        "shader builds",   "status waits"};
    return counter >= 0 && counter < GlCounterCount ? kNames[counter] : "?";
}

int GlFrameCounts::draws() const {
    return n[AnalysisDraws] + n[InkDraws] + n[InkNoiseDraws] + n[CompositeDraws] + n[CloudCellDraws] + n[Draw2DDraws] +
           n[TextDraws] + n[OtherDraws];
}

// Two ink draws, one text draw and three buffer uploads give "draws 3, buffer uploads 3 [ink draws
// 2, text draws 1]". Both loops depend on the enum keeping the draw counters first, up to
// OtherDraws, with BufferUploads right after.
std::string GlFrameCounts::describe() const {
    std::ostringstream out;
    out << "draws " << draws();
    for (int c = BufferUploads; c < GlCounterCount; ++c)
        if (n[c]) out << ", " << glCounterName(static_cast<GlCounter>(c)) << ' ' << n[c];
    out << " [";
    for (int c = AnalysisDraws, first = 1; c <= OtherDraws; ++c)
        if (n[c]) {
            out << (first ? "" : ", ") << glCounterName(static_cast<GlCounter>(c)) << ' ' << n[c];
            first = 0;
        }
    out << ']';
    return out.str();
}

// Can be repeated: slots already swapped are left alone, and those that glewInit has reset are
// swapped again.
void GlCallLedger::install() {
    swapIn(__glewShaderSource, realShaderSource, &shaderSource);
    swapIn(__glewAttachShader, realAttachShader, &attachShader);
    swapIn(__glewDrawArraysInstanced, realDrawArraysInstanced, &drawArraysInstanced);
    swapIn(__glewDrawElementsInstanced, realDrawElementsInstanced, &drawElementsInstanced);
    swapIn(__glewMultiDrawArrays, realMultiDrawArrays, &multiDrawArrays);
    swapIn(__glewDrawRangeElements, realDrawRangeElements, &drawRangeElements);
    swapIn(__glewMapBufferRange, realMapBufferRange, &mapBufferRange);
    swapIn(__glewClientWaitSync, realClientWaitSync, &clientWaitSync);
    swapIn(__glewGetProgramiv, realGetProgramiv, &getProgramiv);
    swapIn(__glewGetShaderiv, realGetShaderiv, &getShaderiv);
    // Compiling and linking share a counter with glShaderSource, so a program made from two
    // shaders adds 2 sources, 2 compiles and 1 link, 5 in all.
    Counted<&__glewCompileShader, ShaderBuilds>::install();
    Counted<&__glewLinkProgram, ShaderBuilds>::install();

    Counted<&__glewBufferData, BufferUploads>::install();
    Counted<&__glewBufferSubData, BufferUploads>::install();
    Counted<&__glewMapBuffer, BufferMaps>::install();
    Counted<&__glewGetBufferSubData, ClientReadbacks>::install();
    Counted<&__glewGenerateMipmap, MipmapBuilds>::install();
    Counted<&__glewUseProgram, ProgramChanges>::install();

    // Calls are counted, not real changes, so binding what is already bound adds one too.
    Counted<&__glewBindFramebuffer, StateChanges>::install();
    Counted<&__glewBindVertexArray, StateChanges>::install();
    Counted<&__glewBindBuffer, StateChanges>::install();
    Counted<&__glewActiveTexture, StateChanges>::install();
    Counted<&__glewBlendFuncSeparate, StateChanges>::install();
    Counted<&__glewBlendEquation, StateChanges>::install();
    Counted<&__glewBlendEquationSeparate, StateChanges>::install();
    Counted<&__glewVertexAttribPointer, StateChanges>::install();
    Counted<&__glewEnableVertexAttribArray, StateChanges>::install();
    Counted<&__glewVertexAttribDivisor, StateChanges>::install();

    Counted<&__glewUniform1f, UniformSets>::install();
    Counted<&__glewUniform2f, UniformSets>::install();
    Counted<&__glewUniform3f, UniformSets>::install();
    Counted<&__glewUniform4f, UniformSets>::install();
    Counted<&__glewUniform1i, UniformSets>::install();
    Counted<&__glewUniform2i, UniformSets>::install();
    Counted<&__glewUniform1fv, UniformSets>::install();
    Counted<&__glewUniform2fv, UniformSets>::install();
    Counted<&__glewUniform3fv, UniformSets>::install();
    Counted<&__glewUniform4fv, UniformSets>::install();
    Counted<&__glewUniformMatrix4fv, UniformSets>::install();
    Counted<&__glewGetUniformLocation, UniformLookups>::install();
    Counted<&__glewGetAttribLocation, UniformLookups>::install();

    // Counts calls rather than names: a glGenBuffers for three buffers adds 1.
    Counted<&__glewGenBuffers, ObjectCreations>::install();
    Counted<&__glewGenFramebuffers, ObjectCreations>::install();
    Counted<&__glewGenRenderbuffers, ObjectCreations>::install();
    Counted<&__glewGenVertexArrays, ObjectCreations>::install();
    Counted<&__glewCreateProgram, ObjectCreations>::install();
    Counted<&__glewCreateShader, ObjectCreations>::install();
    Counted<&__glewGenQueries, ObjectCreations>::install();
    Counted<&__glewFenceSync, Fences>::install();
    Counted<&__glewGetSynciv, FencePolls>::install();
    Counted<&__glewWaitSync, BlockingWaits>::install();
}

// Samples four slots, two with handwritten wrappers and two from the template, as signs that the
// whole swap is in place.
bool GlCallLedger::installed() {
    return __glewDrawArraysInstanced == &drawArraysInstanced &&
           Counted<&__glewUseProgram, ProgramChanges>::installed() &&
           Counted<&__glewBufferData, BufferUploads>::installed() && __glewClientWaitSync == &clientWaitSync;
}

void GlCallLedger::start() {
    gCounts = GlFrameCounts();
    gCounting = true;
}

GlFrameCounts GlCallLedger::stop() {
    gCounting = false;
    return gCounts;
}

}  // namespace perf

// GL 1.1 entry points, defined here so the linked-in plugin's calls come through them. Each
// notes its counter and calls libGL's definition.
#define PERF_GL_EXPORT extern "C" __attribute__((visibility("default")))

// Declares a local `real`, resolved once on the function's first call. The looked-up string is
// made from the same token as the name, and the return type is fixed to void.
#define PERF_GL_NEXT(name, ...) static const auto real = perf::nextDefinition<void(GLAPIENTRY*)(__VA_ARGS__)>(#name)

PERF_GL_EXPORT void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    PERF_GL_NEXT(glDrawArrays, GLenum, GLint, GLsizei);
    perf::noteDraw();
    real(mode, first, count);
}
PERF_GL_EXPORT void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    PERF_GL_NEXT(glDrawElements, GLenum, GLsizei, GLenum, const void*);
    perf::noteDraw();
    real(mode, count, type, indices);
}
PERF_GL_EXPORT void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                                            void* data) {
    PERF_GL_NEXT(glReadPixels, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    // active() is tested first so that the buffer binding is queried only for reads that will be
    // counted.
    if (perf::active()) perf::note(perf::packBufferBound() ? perf::PackedReadbacks : perf::ClientReadbacks);
    real(x, y, w, h, format, type, data);
}
PERF_GL_EXPORT void GLAPIENTRY glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels) {
    PERF_GL_NEXT(glGetTexImage, GLenum, GLint, GLenum, GLenum, void*);
    perf::note(perf::ClientReadbacks);
    real(target, level, format, type, pixels);
}
PERF_GL_EXPORT void GLAPIENTRY glFinish() {
    PERF_GL_NEXT(glFinish, void);
    perf::note(perf::Finishes);
    real();
}
PERF_GL_EXPORT void GLAPIENTRY glFlush() {
    PERF_GL_NEXT(glFlush, void);
    perf::note(perf::Flushes);
    real();
}
PERF_GL_EXPORT void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h,
                                            GLint border, GLenum format, GLenum type, const void* pixels) {
    PERF_GL_NEXT(glTexImage2D, GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    // The pixels argument is not looked at, so a call that only allocates storage with null data
    // counts as an upload.
    perf::note(perf::TextureUploads);
    real(target, level, internalFormat, w, h, border, format, type, pixels);
}
PERF_GL_EXPORT void GLAPIENTRY glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                               GLenum format, GLenum type, const void* pixels) {
    PERF_GL_NEXT(glTexSubImage2D, GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    perf::note(perf::TextureUploads);
    real(target, level, x, y, w, h, format, type, pixels);
}
PERF_GL_EXPORT void GLAPIENTRY glGenTextures(GLsizei n, GLuint* names) {
    PERF_GL_NEXT(glGenTextures, GLsizei, GLuint*);
    perf::note(perf::ObjectCreations);
    real(n, names);
}
PERF_GL_EXPORT void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {
    PERF_GL_NEXT(glBindTexture, GLenum, GLuint);
    perf::note(perf::StateChanges);
    real(target, texture);
}
PERF_GL_EXPORT void GLAPIENTRY glEnable(GLenum cap) {
    PERF_GL_NEXT(glEnable, GLenum);
    perf::note(perf::StateChanges);
    real(cap);
}
PERF_GL_EXPORT void GLAPIENTRY glDisable(GLenum cap) {
    PERF_GL_NEXT(glDisable, GLenum);
    perf::note(perf::StateChanges);
    real(cap);
}
PERF_GL_EXPORT void GLAPIENTRY glBlendFunc(GLenum src, GLenum dst) {
    PERF_GL_NEXT(glBlendFunc, GLenum, GLenum);
    perf::note(perf::StateChanges);
    real(src, dst);
}
PERF_GL_EXPORT void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    PERF_GL_NEXT(glViewport, GLint, GLint, GLsizei, GLsizei);
    perf::note(perf::StateChanges);
    real(x, y, w, h);
}
PERF_GL_EXPORT void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    PERF_GL_NEXT(glScissor, GLint, GLint, GLsizei, GLsizei);
    perf::note(perf::StateChanges);
    real(x, y, w, h);
}
PERF_GL_EXPORT void GLAPIENTRY glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    PERF_GL_NEXT(glColorMask, GLboolean, GLboolean, GLboolean, GLboolean);
    perf::note(perf::StateChanges);
    real(r, g, b, a);
}
PERF_GL_EXPORT void GLAPIENTRY glPixelStorei(GLenum pname, GLint param) {
    PERF_GL_NEXT(glPixelStorei, GLenum, GLint);
    perf::note(perf::StateChanges);
    real(pname, param);
}
PERF_GL_EXPORT void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    PERF_GL_NEXT(glTexParameteri, GLenum, GLenum, GLint);
    perf::note(perf::StateChanges);
    real(target, pname, param);
}
PERF_GL_EXPORT void GLAPIENTRY glGetIntegerv(GLenum pname, GLint* data) {
    // Only calls made by the public name are noted; the ledger's own queries go straight to
    // realGetIntegerv.
    perf::note(perf::StateQueries);
    perf::realGetIntegerv(pname, data);
}
PERF_GL_EXPORT void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat* data) {
    PERF_GL_NEXT(glGetFloatv, GLenum, GLfloat*);
    perf::note(perf::StateQueries);
    real(pname, data);
}
PERF_GL_EXPORT void GLAPIENTRY glGetBooleanv(GLenum pname, GLboolean* data) {
    PERF_GL_NEXT(glGetBooleanv, GLenum, GLboolean*);
    perf::note(perf::StateQueries);
    real(pname, data);
}
PERF_GL_EXPORT GLboolean GLAPIENTRY glIsEnabled(GLenum cap) {
    // Spelled out because PERF_GL_NEXT can only declare functions returning void.
    static const auto real = perf::nextDefinition<GLboolean(GLAPIENTRY*)(GLenum)>("glIsEnabled");
    perf::note(perf::StateQueries);
    return real(cap);
}
PERF_GL_EXPORT GLenum GLAPIENTRY glGetError() {
    static const auto real = perf::nextDefinition<GLenum(GLAPIENTRY*)()>("glGetError");
    perf::note(perf::StateQueries);
    // The real function is called exactly once, because reading the error also clears it; a second
    // read here would lose what the plugin asked for.
    return real();
}
