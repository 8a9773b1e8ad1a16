// A program and its specialised builds: the same stages with some of the codes the general program
// reads as uniforms fixed as "#define" lines instead. A software rasteriser runs both sides of
// every branch, uniform or not, so the general program pays for every case on every pixel and a
// specialised build for one. The specialised builds are only ever compiled in the background
// (GL_KHR_parallel_shader_compile): a frame never waits for one, it draws with the general
// program until the build for its case is ready, and so does every frame on a driver without the
// extension.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "gl/GlslDefines.h"
#include "gl/ShaderProgram.h"

class ProgramVariants;

// The variant sets one owner started, so that it can ask in one place whether the driver is still
// compiling any of them. A set joins when it is built with the list; a set or list that goes away
// first leaves the other consistent. GL thread only.
class BackgroundBuilds {
public:
    BackgroundBuilds() = default;
    ~BackgroundBuilds();
    BackgroundBuilds(const BackgroundBuilds&) = delete;
    BackgroundBuilds& operator=(const BackgroundBuilds&) = delete;

    // Whether a program of any set is still compiling: one non-blocking poll of each pending one.
    // Not for the frame path: an offline renderer or a test waits for this.
    bool pending();
    // How many sets answer to the list.
    int sets() const { return static_cast<int>(sets_.size()); }

private:
    friend class ProgramVariants;
    std::vector<ProgramVariants*> sets_;
};

class ProgramVariants {
public:
    // The fragment stage for one build; the general program's defines are empty.
    using FragmentSource = std::function<std::string(const GlslDefines&)>;

    ProgramVariants() = default;
    ~ProgramVariants();
    ProgramVariants(const ProgramVariants&) = delete;
    ProgramVariants& operator=(const ProgramVariants&) = delete;

    // Whether the driver compiles in the background. Elsewhere a status query would wait for the
    // compiler, so only the general program is built.
    static bool driverCompilesInBackground();

    // Builds the general program now (a failure is logged under `name`) and, when that worked and
    // the driver compiles in the background, starts one build per entry of `variants`, in order:
    // entry i is variant i. `builds`, when given, is the list the set answers to. Anything built
    // before is released first. Returns whether the general program was built.
    bool build(const char* name, const char* vertexSource, const FragmentSource& fragment,
               std::vector<GlslDefines> variants, BackgroundBuilds* builds = nullptr);
    // Releases every program. Harmless when nothing is built.
    void release();

    // The program to draw variant `index` with: the variant once it has compiled (one
    // non-blocking poll) while variants are enabled, else the general program. Any index outside
    // the table (-1 by convention) means "only the general program draws this correctly".
    ShaderProgram& programFor(int index);
    // Whether variant `index` has compiled and linked (one non-blocking poll while pending).
    bool ready(int index);
    // Whether any variant is still compiling: one non-blocking poll of each pending one.
    bool pending();

    ShaderProgram& general() { return general_; }
    const ShaderProgram& general() const { return general_; }
    // Whether the variants were started (the general program built on a background compiler).
    bool started() const { return started_; }
    // The variant table as given to build(): its size and each entry's defines.
    int count() const { return static_cast<int>(defines_.size()); }
    const GlslDefines& defines(int index) const { return defines_[static_cast<std::size_t>(index)]; }
    // Draw with the general program only (to compare the two).
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    friend class BackgroundBuilds;
    void join(BackgroundBuilds* builds);
    void leave();

    ShaderProgram general_;
    std::vector<ShaderProgram> variants_;
    std::vector<GlslDefines> defines_;
    bool started_ = false;
    bool enabled_ = true;
    BackgroundBuilds* builds_ = nullptr;
};
