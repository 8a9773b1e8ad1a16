// GL setup and teardown of the effect. Everything here runs with the host's context current.
#include "plugin/Sentrylume.h"

namespace {
constexpr int kAtlasSize = 1024;
}  // namespace

bool Sentrylume::createGLResources() {
    // Every component is tried even after an earlier one failed, so a partial setup leaves as much
    // as possible built for teardown and every failure is logged.
    bool ok = true;
    ok = composite_.build(compositeBodyOverride_, &builds_) && ok;
    ok = ink_.build(nullptr, &builds_) && ok;
    ok = vision_.init() && ok;
    ok = draw2dRenderer_.init() && ok;
    ok = text_.create(&builds_) && ok;
    ok = atlas_.create(kAtlasSize) && ok;
    // A missing face never fails setup: medium falls back to face 0, bold to medium.
    atlas_.selectFaces();
    atlas_.prewarmEffectGlyphs();
    return ok;
}

void Sentrylume::destroyGLResources() {
    composite_.release();
    ink_.release();  // the program, its vertex array and both ink targets
    vision_.release();
    draw2dRenderer_.release();
    text_.release();
    atlas_.release();
}
