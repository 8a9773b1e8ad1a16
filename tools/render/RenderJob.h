// One run of sentrylume-render: resolve the parameters, open the input, render every frame
// through one effect instance into the output, and/or render the contact sheet. Messages go to
// stderr; the result is the process exit status.
#pragma once
#include <string>
#include <vector>

#include "tools/render/ParamCatalog.h"
#include "tools/render/RenderOptions.h"

namespace render {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// The values to send, in order: the preset file's, then each --set. Without input and without a
// "Detect" setting the effect runs its "Simulated" detection, so the output shows targets.
// False with error set on any unknown name, label or bad value.
bool collectParamValues(const RenderOptions& options, const std::vector<ParamDesc>& catalog,
                        std::vector<ParamValue>& values, std::string& error);

// Whether the "Background" that results from the values keeps alpha ("Transparent" or
// "Look Keep Alpha").
bool backgroundKeepsAlpha(const std::vector<ParamDesc>& catalog, const std::vector<ParamValue>& values);

int runRender(const RenderOptions& options);

}  // namespace render
