/*
 * Builds the ordered list of values to send from a preset and the command line's settings. Preset
 * entries come first and lose their tempo line, the settings are appended, and each pair goes
 * through resolveAssignment. The first error ends the work, and values is then incomplete.
 * backgroundKeepsAlpha reads the finished list.
 */
#include "tools/render/ParamValues.h"

#include "tools/render/PresetFile.h"

namespace render {

const ParamDesc* findParam(const std::vector<ParamDesc>& catalog, const std::string& name) {
    for (const ParamDesc& p : catalog)
        if (p.name == name) return &p;
    return nullptr;
}

bool collectParamValues(const RenderOptions& options, const std::vector<ParamDesc>& catalog,
                        std::vector<ParamValue>& values, std::string& error, double* presetBpm) {
    std::vector<std::pair<std::string, std::string>> assignments;
    double tempo = 0.0;
    if (!options.presetPath.empty()) {
        PresetResult preset = readPreset(options.presetPath);
        if (!preset.ok) {
            error = preset.error;
            return false;
        }
        assignments = preset.assignments;
        // The tempo has to leave the list before the loop below, which would reject it as an
        // unknown parameter.
        if (!takePresetTempo(assignments, tempo, error)) return false;
    }
    if (presetBpm) *presetBpm = tempo;
    assignments.insert(assignments.end(), options.sets.begin(), options.sets.end());

    values.clear();
    const ParamDesc* detect = findParam(catalog, kDetectParam);
    bool detectSet = false;
    for (const auto& a : assignments) {
        ResolveResult r = resolveAssignment(catalog, a.first, a.second);
        if (!r.ok) {
            error = r.error;
            return false;
        }
        for (const ParamValue& v : r.values) {
            // Compared by index, because the user may have typed the name in another case.
            if (detect && v.index == detect->index) detectSet = true;
            values.push_back(v);
        }
    }
    if (options.inputKind == InputKind::None && detect && !detectSet) {
        ResolveResult r = resolveAssignment(catalog, kDetectParam, kSimulatedDetect);
        // Put in front of all other values. An effect whose parameter lacks this option is left as
        // it is, without an error.
        if (r.ok) values.insert(values.begin(), r.values.begin(), r.values.end());
    }
    return true;
}

bool backgroundKeepsAlpha(const std::vector<ParamDesc>& catalog, const std::vector<ParamValue>& values) {
    const ParamDesc* bg = findParam(catalog, "Background");
    if (!bg) return false;
    float value = bg->defaultValue;
    // No break: a later value for the same parameter replaces an earlier one, so a setting
    // overrides the preset.
    for (const ParamValue& v : values)
        if (v.index == bg->index) value = v.value;
    for (std::size_t i = 0; i < bg->optionLabels.size() && i < bg->optionValues.size(); ++i)
        if (bg->optionValues[i] == value)
            return bg->optionLabels[i] == "Transparent" || bg->optionLabels[i] == "Look Keep Alpha";
    return false;
}

}  // namespace render
