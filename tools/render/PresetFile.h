// Preset files: a flat list of parameter names and values, as JSON or INI.
//
//   JSON: {"Look": "Thermal", "Line Width": 2.5, "Data Pulses": true}
//   INI:  Look = Thermal        (blank lines, "# ..." and "; ..." comments and [sections] ignored)
//
// Values stay text here; the parameter catalogue decides what they mean. JSON numbers keep their
// spelling, true/false become On/Off.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace render {

using Assignments = std::vector<std::pair<std::string, std::string>>;

struct PresetResult {
    bool ok = false;
    Assignments assignments;
    std::string error;  // with a line number
};

// JSON when the first non-blank character is '{', INI otherwise.
PresetResult parsePreset(const std::string& text);
PresetResult readPresetFile(const std::string& path);

}  // namespace render
