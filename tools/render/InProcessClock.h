// The contacts with the effect that bypass plugMain, for a renderer that links the plugin into its
// own process: it replaces an instance's time source with a frame-stepped one, it waits for the
// instance's background work between frames, and it reads what the HUD drew. Hosts cannot do any
// of it; the first two exist so offline renders are frame-accurate and the same from run to run,
// the last so a render can hand the tracked targets out beside the picture.
#pragma once
#include <chrono>

#include "ffgl/FFGL.h"
#include "fx/MonotonicClock.h"

class HudOverlay;

namespace render {

// False when the handle is not a live instance of this process's plugin.
bool installClockSource(FFInstanceID instance, fx::ClockSource source);

// Waits, polling with the instance's GL context current, until the effect has nothing left running
// on other threads (glyph bitmaps, shader variants), so the next frame is drawn the same however
// those threads were scheduled. False when the handle is not an instance of this plugin or the
// work is still running after `limit`.
bool waitForBackgroundWork(FFInstanceID instance, std::chrono::milliseconds limit);

// The instance's HUD, holding what its last frame drew; null when the handle is not an instance of
// this plugin. Valid while the instance lives.
const HudOverlay* instanceHud(FFInstanceID instance);

}  // namespace render
