// Counts the GL objects everyone in this process creates and deletes, the plugin included: the
// GLEW entry points (shared with the plugin through the one libGLEW) are swapped for counting
// wrappers, and glGenTextures/glDeleteTextures, which GLEW leaves to libGL, are interposed by
// this executable's own exported definitions. Each kind keeps the set of names now alive, so a
// leak shows as a name left over, not just as unequal totals.
#pragma once
#include <cstddef>
#include <string>

namespace soak {

struct GlObjectTally {
    std::size_t created = 0;
    std::size_t deleted = 0;
    std::size_t alive = 0;
};

class GlObjectCensus {
public:
    // Swaps the GLEW pointers. Call after every party has run glewInit (it would overwrite them).
    static void install();
    // True while the wrappers are still in place.
    static bool installed();
    // Forgets everything counted so far.
    static void reset();
    static GlObjectTally total();
    // "textures 12/12/0 buffers ..." (created/deleted/alive per kind).
    static std::string report();
};

}  // namespace soak
