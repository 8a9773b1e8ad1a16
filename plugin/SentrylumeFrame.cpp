// The per-frame pipeline. The base has bound the host framebuffer and viewport on entry and
// restores a neutral GL state afterwards.
#include "plugin/Sentrylume.h"

void Sentrylume::renderFrame() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}
