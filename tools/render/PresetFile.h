// Preset files: a flat list of parameter names and values, as JSON or INI.
//
//   JSON: {"Look": "Thermal", "Line Width": 2.5, "Data Pulses": true, "Main Color": "#33FF88"}
//   INI:  Look = Thermal        (blank lines, "# ..." and "; ..." comments and [sections] ignored)
//
// Besides parameters a preset may hold the tempo, under kPresetTempoKey ("BPM": 128), which
// --bpm overrides. A JSON preset may also carry the studio's controller mappings under "controls";
// they are not a parameter, so the render tool reads past them and the studio gets them as JSON text.
//
// Values stay text here; the parameter catalogue decides what they mean. JSON numbers keep their
// spelling, true/false become On/Off. Writing produces JSON that reading gives back unchanged,
// so the renderer and the studio share one format.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace render {

using Assignments = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kPresetControlsKey = "controls";

struct PresetResult {
    bool ok = false;
    Assignments assignments;
    std::string error;     // with a line number
    std::string controls;  // the controller mappings' JSON text; empty when the preset has none
};

// The tempo's key in a preset; no parameter has this name.
inline constexpr const char* kPresetTempoKey = "BPM";

// JSON when the first non-blank character is '{', INI otherwise.
PresetResult parsePreset(const std::string& text);
PresetResult readPreset(const std::string& path);

// Takes the tempo lines out of `assignments`: bpm is the last one's tempo, 0 without any. False
// with error set when one is not a tempo the effect takes.
bool takePresetTempo(Assignments& assignments, double& bpm, std::string& error);
// The tempo's line, spelled so that it reads back as exactly this number.
std::pair<std::string, std::string> presetTempo(double bpm);

// A JSON object in the given order; values that read as numbers or On/Off are written as JSON
// numbers and booleans, everything else as strings. Controller mappings (JSON text) go last.
std::string formatPreset(const Assignments& assignments, const std::string& controls = {});
// Writes atomically (a temporary file renamed over the target); false with error set.
bool writePreset(const std::string& path, const Assignments& assignments, std::string& error,
                 const std::string& controls = {});

}  // namespace render
