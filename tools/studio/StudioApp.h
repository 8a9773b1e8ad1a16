// sentrylume-studio: a window that plays a clip, an image folder or a live input through an FFGL
// effect in real time, with a panel built from the effect's own parameter list, a beat, presets
// shared with the render tool and a background render.
#pragma once
#include "tools/studio/StudioOptions.h"

namespace studio {

// Runs the window until it is closed; the process exit status.
int runStudio(const StudioOptions& options);

}  // namespace studio
