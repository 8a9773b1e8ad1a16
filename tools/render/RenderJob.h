// One run of the renderer: resolve the parameters, open the input, render every frame through one
// effect instance into the output, and/or render the contact sheet. Usable as a library: the
// command line calls it once; a caller can also run it on a background thread and follow it
// through the callbacks.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tools/render/EffectHost.h"
#include "tools/render/ParamCatalog.h"
#include "tools/render/ParamValues.h"
#include "tools/render/RenderOptions.h"

namespace render {

enum ExitStatus {
    kExitOk = 0,
    kExitFailed = 1,        // the render failed (what it made is removed) or the input ended early
    kExitUsage = 2,         // bad arguments or parameter values; nothing was rendered
    kExitInterrupted = 130  // cancelled; a video keeps the frames rendered so far
};

enum class RenderStage { Video, ContactSheet };

struct RenderCallbacks {
    // After every frame, on the rendering thread. total is -1 when unknown (a live source without
    // --frames, or an input that does not state its length).
    std::function<void(RenderStage stage, long done, long total)> progress;
    // Every line the tool reports (errors, notes, the summary), without the program name. Empty:
    // lines go to stderr prefixed with "sentrylume-render: ".
    std::function<void(const std::string& line)> message;
    // Watched by every wait of the run (probe, decoder, queues, encoder) and between frames: once it
    // becomes true the render stops within a fraction of a second, at a frame boundary, ends the
    // programs it started, keeps what it wrote and returns kExitInterrupted.
    const std::atomic<bool>* cancel = nullptr;
};

// The whole run; the result is an ExitStatus.
int runRender(const RenderOptions& options, const RenderCallbacks& callbacks);

// Opens the effect module at this path, or the effect linked into the tool when it is empty (with
// its frame-stepped clock and background-work wait, so its renders repeat bit for bit).
bool openEffect(const std::string& modulePath, EffectHost& host, std::string& error);

// The built-in effect's parameter list as the renderer sees it (opens the effect briefly; no GL needed).
bool listParameters(std::vector<ParamDesc>& catalog, std::string& error);

}  // namespace render
