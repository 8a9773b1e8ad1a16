// The parameter values a render sends: from a preset file and --set lines, checked against the
// effect's own parameter list. Shared by the render tool and the studio (no effect needed).
#pragma once
#include <string>
#include <vector>

#include "tools/render/ParamCatalog.h"
#include "tools/render/RenderOptions.h"

namespace render {

// Without input there is nothing to detect: hosts of the effect (this tool, the studio) then switch
// this parameter to this option so the output still shows targets.
inline constexpr const char* kDetectParam = "Detect";
inline constexpr const char* kSimulatedDetect = "Simulated";

// The parameter with exactly this name, or nullptr.
const ParamDesc* findParam(const std::vector<ParamDesc>& catalog, const std::string& name);

// The values to send, in order: the preset file's, then each --set. Without input and without a
// "Detect" setting the effect runs its "Simulated" detection, so the output shows targets.
// False with error set on any unknown name, label or bad value. The preset's tempo, if it has one,
// goes to presetBpm (0 without).
bool collectParamValues(const RenderOptions& options, const std::vector<ParamDesc>& catalog,
                        std::vector<ParamValue>& values, std::string& error, double* presetBpm = nullptr);

// Whether the "Background" that results from the values keeps alpha ("Transparent" or
// "Look Keep Alpha").
bool backgroundKeepsAlpha(const std::vector<ParamDesc>& catalog, const std::vector<ParamValue>& values);

}  // namespace render
