// Counts the GL calls the plugin makes, by kind, while it runs inside plugMain (tests/support/PluginScope.h).
//
// How calls are caught, without LD_PRELOAD or a tracing tool: the plugin is linked into the test
// executable (sl_plugin_inprocess), so
// - entry points GLEW loads at run time (everything after GL 1.1) are counted by swapping GLEW's
//   process-wide function pointers (__glewUseProgram ...) for counting wrappers, and
// - GL 1.1 entry points, which GLEW leaves to libGL (glDrawArrays, glReadPixels, glFinish,
//   glTexSubImage2D ...), are counted by definitions of those functions in this executable: the
//   linker binds the plugin's calls to them, and they pass on to libGL's through dlsym(RTLD_NEXT).
// Draw calls are attributed to a pass by the program in use. Which program is which is learnt
// while the effect builds them: the source given to glShaderSource is compared with the embedded
// fragment files. So the ledger goes in before the audited instance is created.
#pragma once
#include <string>

namespace perf {

enum GlCounter {
    AnalysisDraws,    // program built from vision_ana.frag.glsl
    InkDraws,         // ink.frag.glsl
    InkNoiseDraws,    // ink_noise.frag.glsl
    CompositeDraws,   // composite.frag.glsl
    CloudCellDraws,   // cloud_cells.frag.glsl (the composite's point-cloud pre-pass)
    Draw2DDraws,      // draw2d.frag.glsl
    TextDraws,        // text.frag.glsl
    OtherDraws,       // any other program (or none)
    BufferUploads,    // glBufferData, glBufferSubData, write mappings
    BufferMaps,       // every glMapBuffer(Range)
    TextureUploads,   // glTexImage2D, glTexSubImage2D
    MipmapBuilds,     // glGenerateMipmap
    ProgramChanges,   // glUseProgram
    StateChanges,     // binds, enables, blend, viewport, scissor, pixel store, texture parameters
    UniformSets,      // glUniform*
    UniformLookups,   // glGetUniformLocation, glGetAttribLocation
    StateQueries,     // glGet{Integer,Float,Boolean}v, glIsEnabled, glGetError
    ObjectCreations,  // names of textures, buffers, framebuffers, vertex arrays, programs, shaders
    Fences,           // glFenceSync
    FencePolls,       // glClientWaitSync with timeout 0, glGetSynciv
    Finishes,         // glFinish
    Flushes,          // glFlush
    ClientReadbacks,  // glReadPixels into client memory, glGetTexImage, glGetBufferSubData
    PackedReadbacks,  // glReadPixels into a bound pixel-pack buffer
    BlockingWaits,    // glClientWaitSync with a non-zero timeout, glWaitSync
    ShaderBuilds,     // glShaderSource, glCompileShader, glLinkProgram
    StatusWaits,      // glGetShaderiv / glGetProgramiv for anything but GL_COMPLETION_STATUS_KHR
    GlCounterCount
};

const char* glCounterName(GlCounter counter);

struct GlFrameCounts {
    int n[GlCounterCount] = {};
    int operator[](GlCounter c) const { return n[c]; }
    int draws() const;
    // "draws 4 (analysis 1, composite 1, ...), buffer uploads 3, ..." listing non-zero counters.
    std::string describe() const;
};

class GlCallLedger {
public:
    // Swaps GLEW's pointers. Call after every glewInit in the process (the effect runs its own in
    // its first GL setup; a later glewInit would put the plain pointers back) and before the
    // instance to be audited builds its programs.
    static void install();
    static bool installed();
    // Counting runs only between start and stop, and only for calls made inside plugMain.
    static void start();
    static GlFrameCounts stop();
};

}  // namespace perf
