/*
 * Turns one typed parameter name and value into the index and value pairs to send, and prints a
 * parameter list as text. resolveAssignment looks the name up and then takes one branch per kind,
 * each of which fills the result or leaves an error sentence in it. splitAssignment runs before it
 * on "Name=Value" text and leaves the value untrimmed, because only the kind decides whether
 * spaces matter. formatCatalog groups colours with the same test that resolveAssignment uses, so a
 * colour listed on one line can also be set as one value. No state is kept between calls; the
 * catalogue is passed in each time.
 */
#include "tools/render/ParamCatalog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ffgl/FFGL.h"
#include "tools/render/RenderMessages.h"

namespace render {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string formatNumber(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string quotedList(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += "\"" + items[i] + "\"";
    }
    return out;
}

// Two passes, so an exact match wins even when a name differing only in case stands earlier in the
// list. The pointer refers into the catalogue and holds only while that vector is alive and
// unchanged.
const ParamDesc* findByName(const std::vector<ParamDesc>& catalog, const std::string& name) {
    for (const ParamDesc& p : catalog)
        if (p.name == name) return &p;
    const std::string wanted = lower(name);
    for (const ParamDesc& p : catalog)
        if (lower(p.name) == wanted) return &p;
    return nullptr;
}

// The three components of a colour declared as "Name", "Name_green", "Name_blue".
bool colorComponents(const std::vector<ParamDesc>& catalog, const ParamDesc& red, int out[3]) {
    // Only the red entry stands for the whole colour. Green and blue entries, or a red one missing
    // a partner, give false and are then treated as single numbers. out is written only on
    // success.
    if (red.ffglType != FF_TYPE_RED) return false;
    const ParamDesc* green = findByName(catalog, red.name + "_green");
    const ParamDesc* blue = findByName(catalog, red.name + "_blue");
    if (!green || !blue) return false;
    out[0] = red.index;
    out[1] = green->index;
    out[2] = blue->index;
    return true;
}

// Accepts "#33FF88" or "0.2,1,0.5". In the hex form, "33" is 51 and becomes 51/255 = 0.2. rgb may
// be partly filled when the result is false, so use it only after true.
bool parseColor(const std::string& text, float rgb[3]) {
    std::string t = trim(text);
    if (!t.empty() && t[0] == '#') {
        // Exactly '#' and six digits; this also guarantees that each substr below yields two
        // characters.
        if (t.size() != 7) return false;
        for (int i = 0; i < 3; ++i) {
            std::string hex = t.substr(1 + 2 * i, 2);
            // strtol alone would accept a sign or a leading space, as in "+5", so both characters
            // are checked first.
            if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[1])))
                return false;
            rgb[i] = static_cast<float>(std::strtol(hex.c_str(), nullptr, 16)) / 255.0f;
        }
        return true;
    }
    std::istringstream in(t);
    std::string part;
    int n = 0;
    while (std::getline(in, part, ',')) {
        double v;
        // The count is tested before anything is stored, so a fourth part cannot write past
        // rgb[2].
        if (n >= 3 || !parseNumber(part, v) || v < 0.0 || v > 1.0) return false;
        rgb[n++] = static_cast<float>(v);
    }
    return n == 3;
}

std::string kindName(const ParamDesc& p) {
    switch (p.kind) {
        case ParamKind::Float:
            return "float";
        case ParamKind::Integer:
            return "integer";
        case ParamKind::Boolean:
            return "boolean";
        case ParamKind::Option:
            return "option";
        case ParamKind::Text:
            return "text";
        case ParamKind::Color:
            return p.ffglType == FF_TYPE_RED ? "color red" : p.ffglType == FF_TYPE_GREEN ? "color green" : "color blue";
        case ParamKind::Event:
            return "event";
        default:
            return "type " + std::to_string(p.ffglType);
    }
}

}  // namespace

// strtod stops at the first character it cannot use, so comparing end with the end of the text
// rejects "12px". ERANGE catches numbers too large or too small for a double, and isfinite catches
// a literal "inf" or "nan". out keeps its old content on failure, and surrounding blanks are
// allowed.
bool parseNumber(const std::string& text, double& out) {
    std::string t = trim(text);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Later equals signs belong to the value: "Title=a=b" gives "Title" and "a=b". The value is not
// trimmed here because a text parameter keeps its spaces; resolveAssignment trims it for the other
// kinds.
bool splitAssignment(const std::string& text, std::string& name, std::string& value) {
    std::size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    name = trim(text.substr(0, eq));
    value = text.substr(eq + 1);
    return !name.empty();
}

// Computes the edit distance from the wanted word to each name with three rolling rows. "Widht"
// against "Width" costs one swap, and 5 / 3 = 1 edit is allowed, so "Width" is returned. An empty
// list leaves the distance at npos and yields an empty string.
std::string closestName(const std::vector<std::string>& names, const std::string& wanted) {
    const std::string w = lower(wanted);
    std::string best;
    std::size_t bestDistance = std::string::npos;
    // Optimal string alignment distance: a swapped pair of letters ("Widht") costs one edit.
    std::vector<std::size_t> before, previous, current;
    for (const std::string& name : names) {
        const std::string n = lower(name);
        before.assign(n.size() + 1, 0);
        previous.resize(n.size() + 1);
        current.resize(n.size() + 1);
        // Row zero: turning an empty word into the first j letters of the name takes j insertions.
        for (std::size_t j = 0; j <= n.size(); ++j) previous[j] = j;
        for (std::size_t i = 1; i <= w.size(); ++i) {
            current[0] = i;
            for (std::size_t j = 1; j <= n.size(); ++j) {
                const std::size_t cost = w[i - 1] == n[j - 1] ? 0 : 1;
                current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
                // The swap case reaches back two rows and two columns, hence the row named before
                // and the i > 1 and j > 1 guards.
                if (i > 1 && j > 1 && w[i - 1] == n[j - 2] && w[i - 2] == n[j - 1])
                    current[j] = std::min(current[j], before[j - 2] + 1);
            }
            // Rotates the rows: before becomes row i - 1, previous becomes row i, and the oldest
            // row is reused as scratch space. After the loop the finished row is therefore in
            // previous.
            before.swap(previous);
            previous.swap(current);
        }
        const std::size_t d = previous[n.size()];
        // Strictly less, so the earlier name wins a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    // Close enough to be a slip of the keyboard, not a different word: a third of the letters.
    const std::size_t allowed = std::max<std::size_t>(1, std::min(w.size(), best.size()) / 3);
    return bestDistance <= allowed ? best : std::string();
}

ResolveResult resolveAssignment(const std::vector<ParamDesc>& catalog, const std::string& rawName,
                                const std::string& rawValue) {
    // ok starts as false, so a failing branch only has to set the error and return.
    ResolveResult r;
    const std::string name = trim(rawName);
    const ParamDesc* p = findByName(catalog, name);
    if (!p) {
        std::vector<std::string> names;
        for (const ParamDesc& d : catalog) names.push_back(d.name);
        r.error = messages::unknownParameter(name, closestName(names, name), quotedList(names));
        return r;
    }
    const std::string where = "\"" + p->name + "\"";
    ParamValue v;
    v.index = p->index;

    // Must come before the trimming below, otherwise a text value would lose its outer spaces.
    if (p->kind == ParamKind::Text) {
        v.isText = true;
        v.text = rawValue;  // kept exactly, spaces included
        r.values.push_back(v);
        r.ok = true;
        return r;
    }
    const std::string value = trim(rawValue);

    if (p->kind == ParamKind::Option) {
        const std::vector<std::string>& labels = p->optionLabels;
        int found = -1;
        // found in the loop condition stops at the first hit and also skips the second loop, so an
        // exact label beats one that matches only without case.
        for (std::size_t i = 0; i < labels.size() && found < 0; ++i)
            if (labels[i] == value) found = static_cast<int>(i);
        for (std::size_t i = 0; i < labels.size() && found < 0; ++i)
            if (lower(labels[i]) == lower(value)) found = static_cast<int>(i);
        if (found < 0) {
            r.error = "unknown option \"" + value + "\" for " + where + "; valid options: " + quotedList(labels);
            return r;
        }
        // The number sent is the option's declared value. When the value list is shorter than the
        // label list, the position stands in: the third label with no value sends 2.
        v.value = found < static_cast<int>(p->optionValues.size()) ? p->optionValues[found] : static_cast<float>(found);
        r.values.push_back(v);
        r.ok = true;
        return r;
    }

    if (p->kind == ParamKind::Boolean) {
        const std::string l = lower(value);
        if (l == "on" || l == "true" || l == "yes" || l == "1")
            v.value = 1.0f;
        else if (l == "off" || l == "false" || l == "no" || l == "0")
            v.value = 0.0f;
        else {
            r.error = "bad value \"" + value + "\" for " + where + "; use On or Off";
            return r;
        }
        r.values.push_back(v);
        r.ok = true;
        return r;
    }

    int rgbIndex[3];
    double number = 0.0;
    // A plain number for the red entry sets that channel alone, so "0.5" falls through to the
    // number branch while "0.5,0,0" and "#800000" are read as colours. rgbIndex is filled only
    // when colorComponents succeeds, which is why it is tested before the body uses it.
    if (p->kind == ParamKind::Color && colorComponents(catalog, *p, rgbIndex) && !parseNumber(value, number)) {
        float rgb[3];
        if (!parseColor(value, rgb)) {
            r.error = "bad colour \"" + value + "\" for " + where + "; use #RRGGBB or r,g,b with each 0..1";
            return r;
        }
        for (int i = 0; i < 3; ++i) r.values.push_back(ParamValue{rgbIndex[i], false, rgb[i], {}});
        r.ok = true;
        return r;
    }

    // Every remaining kind is numeric here: floats, integers, events, unknown types and colour
    // channels set one at a time.
    if (!parseNumber(value, number)) {
        r.error = "bad number \"" + value + "\" for " + where;
        return r;
    }
    // The test is on the value and not the spelling, so "2.0" and "2e1" pass as whole numbers and
    // "2.5" does not.
    if (p->kind == ParamKind::Integer && number != std::floor(number)) {
        r.error = "bad number \"" + value + "\" for " + where + "; it takes whole numbers";
        return r;
    }
    if (number < p->minValue || number > p->maxValue) {
        r.error = "value " + value + " for " + where + " is outside its range " + formatNumber(p->minValue) + ".." +
                  formatNumber(p->maxValue);
        return r;
    }
    v.value = static_cast<float>(number);
    r.values.push_back(v);
    r.ok = true;
    return r;
}

// Builds the hex text from the three components' defaults. Each is clamped to 0..1 first, so it
// needs exactly two digits and the text fits its 8 bytes; 0.5 gives 127.5, rounds to 128 and
// prints as 80. An index not in the catalogue counts as 0.
std::string hexColor(const std::vector<ParamDesc>& catalog, const int index[3]) {
    char text[8];
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        float v = 0.0f;
        for (const ParamDesc& d : catalog)
            if (d.index == index[i]) v = d.defaultValue;
        rgb[i] = static_cast<int>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f));
    }
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return text;
}

std::string formatCatalog(const std::vector<ParamDesc>& catalog) {
    std::ostringstream out;
    std::vector<int> shownInColour;
    for (const ParamDesc& p : catalog) {
        // Green and blue entries that follow their red one are already covered by its line.
        if (std::find(shownInColour.begin(), shownInColour.end(), p.index) != shownInColour.end()) continue;
        int rgb[3];
        if (p.kind == ParamKind::Color && colorComponents(catalog, p, rgb)) {
            // One colour, one line: set as one value; the components stay settable by their own names.
            out << p.index << "  \"" << p.name << "\"  color  default " << hexColor(catalog, rgb)
                << "  (#RRGGBB or r,g,b; one channel: \"" << p.name << "\", \"" << p.name << "_green\", \"" << p.name
                << "_blue\" 0..1)";
            if (!p.group.empty()) out << "  group \"" << p.group << "\"";
            out << "\n";
            // Red itself needs no entry, since this is its own row.
            shownInColour.insert(shownInColour.end(), {rgb[1], rgb[2]});
            continue;
        }
        out << p.index << "  \"" << p.name << "\"  " << kindName(p);
        // The default branch also serves colour channels that could not be grouped, so they appear
        // with their own range.
        switch (p.kind) {
            case ParamKind::Option:
                out << "  default \""
                    << (p.defaultValue >= 0 && p.defaultValue < p.optionLabels.size()
                            ? p.optionLabels[static_cast<std::size_t>(p.defaultValue)]
                            : formatNumber(p.defaultValue))
                    << "\"  options " << quotedList(p.optionLabels);
                break;
            case ParamKind::Text:
                out << "  default \"" << p.defaultText << "\"";
                break;
            case ParamKind::Boolean:
                out << "  default " << (p.defaultValue > 0.5f ? "On" : "Off");
                break;
            default:
                out << "  range " << formatNumber(p.minValue) << ".." << formatNumber(p.maxValue) << "  default "
                    << formatNumber(p.defaultValue);
        }
        if (!p.group.empty()) out << "  group \"" << p.group << "\"";
        out << "\n";
    }
    return out.str();
}

}  // namespace render
