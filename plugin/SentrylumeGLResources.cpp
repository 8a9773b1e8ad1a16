// GL setup and teardown of the effect. Everything here runs with the host's context current.
#include "plugin/Sentrylume.h"

bool Sentrylume::createGLResources() {
    // Every component is tried even after an earlier one failed, so a partial setup leaves as much
    // as possible built for teardown and every failure is logged.
    bool ok = true;
    ok = composite_.build(compositeBodyOverride_) && ok;
    ok = ink_.build() && ok;
    ok = vision_.init() && ok;
    ok = draw2d_.init() && ok;
    // TEXT HOOK-UP: ok = text_.create() && ok; ok = atlas_.create(1024) && ok; then the face
    // lookups and the warm-up glyphs.
    return ok;
}

void Sentrylume::destroyGLResources() {
    composite_.release();
    ink_.release();  // the program and both ink targets
    vision_.release();
    draw2d_.release();
    // TEXT HOOK-UP: text_.release(); atlas_.release();
}
