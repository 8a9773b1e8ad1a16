/*
 * Keeps one general program, built at once, beside a table of variants that compile in the
 * background, and picks between them at draw time. build() starts the variants, and programFor()
 * polls the one asked for and falls back to the general program until it is ready. Sets and their
 * BackgroundBuilds list point at each other, so whichever is destroyed first clears the other's
 * pointer.
 */
#include "gl/ProgramVariants.h"

#include <algorithm>
#include <utility>

BackgroundBuilds::~BackgroundBuilds() {
    for (ProgramVariants* set : sets_) set->builds_ = nullptr;
}

bool BackgroundBuilds::pending() {
    bool any = false;
    // Every set is polled, so each learns its outcome.
    for (ProgramVariants* set : sets_) any = set->pending() || any;
    return any;
}

// Only leaves the list; the GL programs are deleted by release().
ProgramVariants::~ProgramVariants() { leave(); }

bool ProgramVariants::driverCompilesInBackground() {
    return GLEW_KHR_parallel_shader_compile || GLEW_ARB_parallel_shader_compile;
}

void ProgramVariants::join(BackgroundBuilds* builds) {
    // Rebuilding with the same list keeps the existing entry, so a set is never listed twice.
    if (builds == builds_) return;
    leave();
    builds_ = builds;
    if (builds_) builds_->sets_.push_back(this);
}

void ProgramVariants::leave() {
    if (!builds_) return;
    auto& sets = builds_->sets_;
    sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
    builds_ = nullptr;
}

bool ProgramVariants::build(const char* name, const char* vertexSource, const FragmentSource& fragment,
                            std::vector<GlslDefines> variants, BackgroundBuilds* builds) {
    release();
    join(builds);
    defines_ = std::move(variants);
    // On failure variants_ stays empty, so ready() is false for any index although count() already
    // reports the new table.
    if (!general_.build(vertexSource, fragment(GlslDefines()).c_str(), name)) return false;
    if (!driverCompilesInBackground()) return true;
    variants_.resize(defines_.size());
    for (std::size_t i = 0; i < defines_.size(); ++i)
        variants_[i].startBuild(vertexSource, fragment(defines_[i]).c_str(), name);
    started_ = true;
    return true;
}

void ProgramVariants::release() {
    general_.release();
    for (ShaderProgram& v : variants_) v.release();
    variants_.clear();
    defines_.clear();
    started_ = false;
}

bool ProgramVariants::ready(int index) {
    // Checked against the started variants, not defines_, so without background compiling each
    // index falls back to the general program.
    if (index < 0 || index >= static_cast<int>(variants_.size())) return false;
    return variants_[static_cast<std::size_t>(index)].pollBuild() == ShaderProgram::BuildState::Ready;
}

ShaderProgram& ProgramVariants::programFor(int index) {
    return enabled_ && ready(index) ? variants_[static_cast<std::size_t>(index)] : general_;
}

bool ProgramVariants::pending() {
    bool any = false;
    // The poll stands left of the ||, so a pending variant does not stop the later ones from being
    // polled.
    for (ShaderProgram& v : variants_) any = v.pollBuild() == ShaderProgram::BuildState::Pending || any;
    return any;
}
