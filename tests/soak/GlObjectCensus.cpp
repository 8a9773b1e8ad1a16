/*
 * Keeps one process-wide ledger of live GL names, sorted by kind. Wrappers put in place of GLEW's
 * function pointers, and two exported texture functions at the end, write to it around the real
 * calls. Creation is noted after the real call and deletion before it. install() has to run before
 * a wrapper can be reached, since it also saves the real entry points; reset() then starts a fresh
 * count that total() and report() read under the same lock.
 */
#include "tests/soak/GlObjectCensus.h"

#include <dlfcn.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <sstream>

#include "gl/GL.h"

namespace soak {
namespace {

// The values index the ledger's arrays and kKindNames, so a new kind goes before KindCount and its
// name goes at the same position in the table.
enum Kind {
    Textures,
    Buffers,
    Framebuffers,
    Renderbuffers,
    VertexArrays,
    Programs,
    Shaders,
    Syncs,
    Queries,
    KindCount
};
const char* const kKindNames[KindCount] = {"textures", "buffers", "framebuffers", "renderbuffers", "vertex arrays",
                                           "programs", "shaders", "syncs",        "queries"};

// The counters move only when a name enters or leaves its set, so for each kind created minus
// deleted equals the size of alive.
struct Ledger {
    std::mutex lock;  // hosts may drive instances from several threads
    // An integer of pointer size holds both the GLuint names and the GLsync pointers.
    std::set<std::uintptr_t> alive[KindCount];
    std::size_t created[KindCount] = {};
    std::size_t deleted[KindCount] = {};
};

// Built on the first call, so it is ready even if a GL function is called before main.
Ledger& ledger() {
    static Ledger* l = new Ledger();  // never destroyed: GL calls may come during exit
    return *l;
}

// Zero is what GL returns when creation fails, so it is not counted. A name already alive is not
// counted again, but one deleted and handed out anew is: make 5, delete 5, make 5 gives created 2,
// deleted 1, alive 1.
void noteCreated(Kind k, std::uintptr_t name) {
    if (name == 0) return;
    Ledger& l = ledger();
    std::lock_guard<std::mutex> g(l.lock);
    if (l.alive[k].insert(name).second) ++l.created[k];
}

// A name that is not in the set is ignored. Objects made before the last reset can therefore be
// deleted later without upsetting the totals.
void noteDeleted(Kind k, std::uintptr_t name) {
    if (name == 0) return;
    Ledger& l = ledger();
    std::lock_guard<std::mutex> g(l.lock);
    if (l.alive[k].erase(name)) ++l.deleted[k];
}

// Ties a kind to the array form of the gen and delete calls. A null array or a count of zero or
// less notes nothing.
template <Kind K>
struct Names {
    static void created(GLsizei n, const GLuint* names) {
        for (GLsizei i = 0; names && i < n; ++i) noteCreated(K, names[i]);
    }
    static void deleted(GLsizei n, const GLuint* names) {
        for (GLsizei i = 0; names && i < n; ++i) noteDeleted(K, names[i]);
    }
};

// The real entry points, saved when the wrappers go in.
PFNGLGENBUFFERSPROC realGenBuffers;
PFNGLDELETEBUFFERSPROC realDeleteBuffers;
PFNGLGENFRAMEBUFFERSPROC realGenFramebuffers;
PFNGLDELETEFRAMEBUFFERSPROC realDeleteFramebuffers;
PFNGLGENRENDERBUFFERSPROC realGenRenderbuffers;
PFNGLDELETERENDERBUFFERSPROC realDeleteRenderbuffers;
PFNGLGENVERTEXARRAYSPROC realGenVertexArrays;
PFNGLDELETEVERTEXARRAYSPROC realDeleteVertexArrays;
PFNGLCREATEPROGRAMPROC realCreateProgram;
PFNGLDELETEPROGRAMPROC realDeleteProgram;
PFNGLCREATESHADERPROC realCreateShader;
PFNGLDELETESHADERPROC realDeleteShader;
PFNGLFENCESYNCPROC realFenceSync;
PFNGLDELETESYNCPROC realDeleteSync;
PFNGLGENQUERIESPROC realGenQueries;
PFNGLDELETEQUERIESPROC realDeleteQueries;

// The real call fills the array, so the names can be read only after it.
void GLAPIENTRY genBuffers(GLsizei n, GLuint* names) {
    realGenBuffers(n, names);
    Names<Buffers>::created(n, names);
}
// The names leave the ledger before GL frees them. Afterwards another thread could be given the
// same name, and noting this deletion late would strike out the new object.
void GLAPIENTRY deleteBuffers(GLsizei n, const GLuint* names) {
    Names<Buffers>::deleted(n, names);
    realDeleteBuffers(n, names);
}
void GLAPIENTRY genFramebuffers(GLsizei n, GLuint* names) {
    realGenFramebuffers(n, names);
    Names<Framebuffers>::created(n, names);
}
void GLAPIENTRY deleteFramebuffers(GLsizei n, const GLuint* names) {
    Names<Framebuffers>::deleted(n, names);
    realDeleteFramebuffers(n, names);
}
void GLAPIENTRY genRenderbuffers(GLsizei n, GLuint* names) {
    realGenRenderbuffers(n, names);
    Names<Renderbuffers>::created(n, names);
}
void GLAPIENTRY deleteRenderbuffers(GLsizei n, const GLuint* names) {
    Names<Renderbuffers>::deleted(n, names);
    realDeleteRenderbuffers(n, names);
}
void GLAPIENTRY genVertexArrays(GLsizei n, GLuint* names) {
    realGenVertexArrays(n, names);
    Names<VertexArrays>::created(n, names);
}
void GLAPIENTRY deleteVertexArrays(GLsizei n, const GLuint* names) {
    Names<VertexArrays>::deleted(n, names);
    realDeleteVertexArrays(n, names);
}
GLuint GLAPIENTRY createProgram() {
    GLuint p = realCreateProgram();
    noteCreated(Programs, p);
    return p;
}
// The program counts as deleted from this call on, even if GL keeps it until it is no longer in
// use.
void GLAPIENTRY deleteProgram(GLuint p) {
    noteDeleted(Programs, p);
    realDeleteProgram(p);
}
GLuint GLAPIENTRY createShader(GLenum type) {
    GLuint s = realCreateShader(type);
    noteCreated(Shaders, s);
    return s;
}
void GLAPIENTRY deleteShader(GLuint s) {
    noteDeleted(Shaders, s);
    realDeleteShader(s);
}
// Sync objects are pointers, not numbered names, and go into the ledger by address.
GLsync GLAPIENTRY fenceSync(GLenum condition, GLbitfield flags) {
    GLsync s = realFenceSync(condition, flags);
    noteCreated(Syncs, reinterpret_cast<std::uintptr_t>(s));
    return s;
}
void GLAPIENTRY deleteSync(GLsync s) {
    noteDeleted(Syncs, reinterpret_cast<std::uintptr_t>(s));
    realDeleteSync(s);
}
void GLAPIENTRY genQueries(GLsizei n, GLuint* names) {
    realGenQueries(n, names);
    Names<Queries>::created(n, names);
}
void GLAPIENTRY deleteQueries(GLsizei n, const GLuint* names) {
    Names<Queries>::deleted(n, names);
    realDeleteQueries(n, names);
}

// Leaves a slot alone if it already holds the wrapper. Saving it again would make the wrapper its
// own real function, and the next call would recurse without end.
template <typename Fn>
void swapIn(Fn& slot, Fn& saved, Fn wrapper) {
    if (slot == wrapper) return;
    saved = slot;
    slot = wrapper;
}

}  // namespace

// The __glew names are the variables behind GLEW's macros, so replacing them redirects calls
// already compiled against GLEW. Running this twice changes nothing, and after another glewInit it
// puts the wrappers back.
void GlObjectCensus::install() {
    swapIn(__glewGenBuffers, realGenBuffers, &genBuffers);
    swapIn(__glewDeleteBuffers, realDeleteBuffers, &deleteBuffers);
    swapIn(__glewGenFramebuffers, realGenFramebuffers, &genFramebuffers);
    swapIn(__glewDeleteFramebuffers, realDeleteFramebuffers, &deleteFramebuffers);
    swapIn(__glewGenRenderbuffers, realGenRenderbuffers, &genRenderbuffers);
    swapIn(__glewDeleteRenderbuffers, realDeleteRenderbuffers, &deleteRenderbuffers);
    swapIn(__glewGenVertexArrays, realGenVertexArrays, &genVertexArrays);
    swapIn(__glewDeleteVertexArrays, realDeleteVertexArrays, &deleteVertexArrays);
    swapIn(__glewCreateProgram, realCreateProgram, &createProgram);
    swapIn(__glewDeleteProgram, realDeleteProgram, &deleteProgram);
    swapIn(__glewCreateShader, realCreateShader, &createShader);
    swapIn(__glewDeleteShader, realDeleteShader, &deleteShader);
    swapIn(__glewFenceSync, realFenceSync, &fenceSync);
    swapIn(__glewDeleteSync, realDeleteSync, &deleteSync);
    swapIn(__glewGenQueries, realGenQueries, &genQueries);
    swapIn(__glewDeleteQueries, realDeleteQueries, &deleteQueries);
}

// Looks at five of the sixteen pointers as a sample, which is enough to notice a glewInit that has
// rewritten them. Textures are not covered, since they do not go through these pointers.
bool GlObjectCensus::installed() {
    return __glewGenBuffers == &genBuffers && __glewCreateProgram == &createProgram && __glewFenceSync == &fenceSync &&
           __glewGenFramebuffers == &genFramebuffers && __glewGenVertexArrays == &genVertexArrays;
}

// Also forgets objects that still exist, so a leak from before this call will not show up later.
void GlObjectCensus::reset() {
    Ledger& l = ledger();
    std::lock_guard<std::mutex> g(l.lock);
    for (int k = 0; k < KindCount; ++k) {
        l.alive[k].clear();
        l.created[k] = l.deleted[k] = 0;
    }
}

// Adds up all kinds under one lock, so the three sums belong to the same moment.
GlObjectTally GlObjectCensus::total() {
    Ledger& l = ledger();
    std::lock_guard<std::mutex> g(l.lock);
    GlObjectTally t;
    for (int k = 0; k < KindCount; ++k) {
        t.created += l.created[k];
        t.deleted += l.deleted[k];
        t.alive += l.alive[k].size();
    }
    return t;
}

// An entry such as "buffers 3/2/1" means that one of three buffers is still alive.
std::string GlObjectCensus::report() {
    Ledger& l = ledger();
    std::lock_guard<std::mutex> g(l.lock);
    std::ostringstream out;
    for (int k = 0; k < KindCount; ++k)
        out << (k ? ", " : "") << kKindNames[k] << ' ' << l.created[k] << '/' << l.deleted[k] << '/'
            << l.alive[k].size();
    out << " (created/deleted/alive)";
    return out.str();
}

}  // namespace soak

// Texture names come from libGL's own exports, not from GLEW pointers. These definitions are
// exported by the test executable (ENABLE_EXPORTS), so the dynamic linker binds the plugin's
// calls to them; they count and pass on to the next definition, libGL's.
extern "C" __attribute__((visibility("default"))) void GLAPIENTRY glGenTextures(GLsizei n, GLuint* names) {
    // Looked up once, on the first call. RTLD_NEXT skips this executable's definition; a plain
    // lookup could find this function again and recurse.
    static auto real = reinterpret_cast<void(GLAPIENTRY*)(GLsizei, GLuint*)>(dlsym(RTLD_NEXT, "glGenTextures"));
    real(n, names);
    soak::Names<soak::Textures>::created(n, names);
}

extern "C" __attribute__((visibility("default"))) void GLAPIENTRY glDeleteTextures(GLsizei n, const GLuint* names) {
    static auto real =
        reinterpret_cast<void(GLAPIENTRY*)(GLsizei, const GLuint*)>(dlsym(RTLD_NEXT, "glDeleteTextures"));
    soak::Names<soak::Textures>::deleted(n, names);
    real(n, names);
}
