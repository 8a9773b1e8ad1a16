/*
 * Reads presets from JSON or INI text into ordered name and value pairs, and writes such pairs
 * back as JSON. readPreset loads the file and hands its text to parsePreset, which picks the
 * format by the first visible character; both parsers return errors that start with a line number,
 * and readPreset puts the path in front. The tempo travels as an ordinary pair until
 * takePresetTempo removes it, while controller mappings are kept apart from the start. writePreset
 * stores what formatPreset builds.
 */
#include "tools/render/PresetFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tools/render/RenderMessages.h"
#include "tools/render/RenderOptions.h"

namespace render {

namespace {

std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

int lineAt(const std::string& text, std::size_t byte) {
    int line = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

// The line a parse error points at, and the reason without the library's own prefix.
std::string describeJsonError(const std::string& text, const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    const std::size_t colon = what.find(": ");
    if (colon != std::string::npos) what = what.substr(colon + 2);
    // The byte position is one past the offending character.
    return "line " + std::to_string(lineAt(text, e.byte > 0 ? e.byte - 1 : 0)) + ": " + what;
}

// The line of the first occurrence of a key, for errors found after parsing.
int lineOfKey(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(nlohmann::json(key).dump());
    return at == std::string::npos ? 1 : lineAt(text, at);
}

PresetResult parseJson(const std::string& text) {
    PresetResult r;
    // The ordered type keeps the file's order, which becomes the order of the assignments.
    nlohmann::ordered_json doc;
    try {
        doc = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        r.error = describeJsonError(text, e);
        return r;
    }
    if (!doc.is_object()) {
        r.error = "line 1: expected one object of \"Name\": value pairs";
        return r;
    }
    for (const auto& item : doc.items()) {
        const nlohmann::ordered_json& v = item.value();
        if (item.key() == kPresetControlsKey) {
            // Stored as JSON text without looking at its type, and never added to the assignments.
            r.controls = v.dump();
            continue;
        }
        std::string value;
        if (v.is_string())
            value = v.get<std::string>();
        else if (v.is_boolean())
            value = v.get<bool>() ? "On" : "Off";
        else if (v.is_number())
            value = v.dump();
        else {
            r.error = "line " + std::to_string(lineOfKey(text, item.key())) +
                      ": expected a string, number, true or false for \"" + item.key() + "\"";
            return r;
        }
        r.assignments.emplace_back(item.key(), value);
    }
    r.ok = true;
    return r;
}

PresetResult parseIni(const std::string& text) {
    PresetResult r;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Trimming also removes the '\r' that getline leaves on files with Windows line ends.
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        // Section headers are skipped and not remembered, so names from all sections end up in one
        // list.
        if (t.front() == '[' && t.back() == ']') continue;
        std::size_t eq = t.find('=');
        if (eq == std::string::npos || trim(t.substr(0, eq)).empty()) {
            r.error = "line " + std::to_string(number) + ": expected Name = Value";
            return r;
        }
        std::string value = trim(t.substr(eq + 1));
        // A value in double quotes keeps its spaces and commas exactly.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        r.assignments.emplace_back(trim(t.substr(0, eq)), value);
    }
    r.ok = true;
    return r;
}

}  // namespace

// Empty or blank text goes to the INI parser and yields a valid preset without assignments.
PresetResult parsePreset(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '{') return parseJson(text);
    return parseIni(text);
}

PresetResult readPreset(const std::string& path) {
    PresetResult r;
    // A stream opens a folder without complaint and then reads nothing: an empty INI preset.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        r.error = messages::presetUnreadable(path, std::strerror(errno));
        return r;
    }
    if (S_ISDIR(st.st_mode)) {
        r.error = messages::presetIsFolder(path);
        return r;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        r.error = messages::presetUnreadable(path, std::strerror(errno));
        return r;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    // Only the file's own state is asked. For an empty file the insertion above sets the fail flag
    // on ss, which is no read error.
    if (f.bad()) {
        r.error = messages::presetUnreadable(path, "read error");
        return r;
    }
    r = parsePreset(ss.str());
    if (!r.ok) r.error = path + ": " + r.error;
    return r;
}

// The key must match exactly, case included. Each tempo line must be valid, even one that a later
// line replaces. Entries are moved out while the loop runs, so after false the caller must not use
// the list.
bool takePresetTempo(Assignments& assignments, double& bpm, std::string& error) {
    bpm = 0.0;
    Assignments rest;
    for (auto& a : assignments) {
        if (a.first != kPresetTempoKey) {
            rest.push_back(std::move(a));
            continue;
        }
        if (!parseBpm(a.second, bpm)) {
            error = std::string("bad ") + kPresetTempoKey + " \"" + a.second + "\" in the preset; use " + kBpmRangeText;
            return false;
        }
    }
    assignments = std::move(rest);
    return true;
}

std::pair<std::string, std::string> presetTempo(double bpm) {
    char text[40];
    // Tries more digits until the text reads back as the same double, so 128 ends at three digits
    // and not as a long decimal. Seventeen significant digits are enough for any double, so the
    // loop ends with an exact text.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, bpm);
        if (std::strtod(text, nullptr) == bpm) break;
    }
    return {kPresetTempoKey, text};
}

std::string formatPreset(const Assignments& assignments, const std::string& controls) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& a : assignments) {
        nlohmann::ordered_json value = a.second;
        // On and Off are matched in exactly this spelling; "on" stays a string.
        if (a.second == "On" || a.second == "Off") {
            value = a.second == "On";
        } else if (!a.second.empty()) {
            // Only a number that reads back with the same spelling is written as a number.
            const nlohmann::ordered_json number = nlohmann::ordered_json::parse(a.second, nullptr, false);
            // "2.5" becomes a number, but "2.50" would come back as 2.5 and therefore stays a
            // string. Text that is not JSON is marked as discarded instead of throwing, and stays
            // a string too.
            if (number.is_number() && number.dump() == a.second) value = number;
        }
        // A repeated name keeps its first position and takes the last value.
        doc[a.first] = value;
    }
    if (!controls.empty()) {
        const nlohmann::ordered_json mappings = nlohmann::ordered_json::parse(controls, nullptr, false);
        // Mappings that do not parse are left out, and the rest of the preset is still written.
        if (!mappings.is_discarded()) doc[kPresetControlsKey] = mappings;
    }
    return doc.dump(2) + "\n";
}

bool writePreset(const std::string& path, const Assignments& assignments, std::string& error,
                 const std::string& controls) {
    // The temporary file sits beside the target because rename cannot cross file systems; the
    // process id keeps two programs from sharing one.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        f << formatPreset(assignments, controls);
        // Pushes buffered data out so that a full disk shows in the stream state tested next. The
        // enclosing block then closes the file before it is renamed.
        f.flush();
        if (!f) {
            error = "cannot write preset file " + path;
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write preset file " + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace render
