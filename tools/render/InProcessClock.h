// The one contact with the effect that bypasses plugMain: a renderer that links the plugin into
// its own process replaces an instance's time source with a frame-stepped one. Hosts cannot do
// this; it exists so offline renders are frame-accurate.
#pragma once
#include "ffgl/FFGL.h"
#include "fx/MonotonicClock.h"

namespace render {

// False when the handle is not a live instance of this process's plugin.
bool installClockSource(FFInstanceID instance, fx::ClockSource source);

}  // namespace render
