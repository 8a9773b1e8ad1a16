// One run of the renderer: resolve the parameters, open the input, render every frame through one
// effect instance into the output, and/or render the contact sheet. Usable as a library: the
// command line calls it once, a studio can call it from a background thread (one render at a time
// per process: the effect's log capture is process-wide) and follow it through the callbacks.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tools/render/ParamCatalog.h"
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

// Without input there is nothing to detect: hosts of the effect (this tool, the studio) then switch
// this parameter to this option so the output still shows targets.
inline constexpr const char* kDetectParam = "Detect";
inline constexpr const char* kSimulatedDetect = "Simulated";

// The values to send, in order: the preset file's, then each --set. Without input and without a
// "Detect" setting the effect runs its "Simulated" detection, so the output shows targets.
// False with error set on any unknown name, label or bad value. The preset's tempo, if it has one,
// goes to presetBpm (0 without).
bool collectParamValues(const RenderOptions& options, const std::vector<ParamDesc>& catalog,
                        std::vector<ParamValue>& values, std::string& error, double* presetBpm = nullptr);

// Whether the "Background" that results from the values keeps alpha ("Transparent" or
// "Look Keep Alpha").
bool backgroundKeepsAlpha(const std::vector<ParamDesc>& catalog, const std::vector<ParamValue>& values);

// The whole run; the result is an ExitStatus.
int runRender(const RenderOptions& options, const RenderCallbacks& callbacks);

// The effect's parameter list as the renderer sees it (opens the effect briefly; no GL needed).
bool listParameters(std::vector<ParamDesc>& catalog, std::string& error);

}  // namespace render
