// Marks the time spent inside the effect's entry point, so counters (the perf suite's GL call
// ledger and allocation counter) see only what the plugin itself does and not the host code
// around it (scene uploads, readbacks, setup).
#pragma once
#include "ffgl/FFGL.h"

namespace testrig {

// True on the calling thread while a call made through scopedPlugMain is running.
bool insidePlugin();

// The linked-in plugMain, with the calling thread marked for the duration of the call. The rig's
// host (EffectRig.h) is attached through it in place of plugMain itself.
FFMixed scopedPlugMain(FFUInt32 functionCode, FFMixed input, FFInstanceID instance);

}  // namespace testrig
