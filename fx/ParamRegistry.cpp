/*
 * Keeps parameter values and texts in parallel vectors and registers the matching metadata with
 * the plugin manager. Each declaration takes the current vector size as the new index, writes the
 * metadata under it and then calls append, so registry and metadata number the parameters alike.
 * Afterwards the host writes through setFloat and setText, and the effect reads the same entries
 * by index. Text changes also raise a revision counter, which lets readers skip work while a text
 * stays the same.
 */
#include "fx/ParamRegistry.h"

#include <cmath>
#include <cstring>

#include "fx/ParamDisplay.h"

namespace fx {

namespace {
// text() returns a reference, so an invalid index needs a string that outlives the call.
const std::string kEmpty;
}  // namespace

// Grows all four vectors by one entry whatever the type, so a single bounds check against any of
// them holds for the others. Callers must have registered their metadata under values_.size()
// before this call, because the size moves on here.
int ParamRegistry::append(float value, const char* text, FFUInt32 type, const char* group) {
    int index = static_cast<int>(values_.size());
    values_.push_back(value);
    texts_.emplace_back(text ? text : "");
    textTyped_.push_back(type == FF_TYPE_TEXT || type == FF_TYPE_FILE);
    // A default text has revision 0, so a reader that remembers revisions must build once before
    // it starts comparing.
    textRevisions_.push_back(0);
    if (group) metadata_.SetParamGroup(static_cast<unsigned>(index), group);
    return index;
}

int ParamRegistry::addFloatParam(const char* name, float defaultValue, float min, float max, const char* group) {
    unsigned index = static_cast<unsigned>(values_.size());
    metadata_.SetParamInfo(index, name, FF_TYPE_STANDARD, defaultValue);
    // Standard parameters are registered as 0..1 sliders; the default is restated in range units.
    metadata_.SetParamDefault(index, defaultValue);
    metadata_.SetParamRange(index, min, max);
    return append(defaultValue, nullptr, FF_TYPE_STANDARD, group);
}

int ParamRegistry::addIntParam(const char* name, int defaultValue, int min, int max, const char* group) {
    unsigned index = static_cast<unsigned>(values_.size());
    float def = static_cast<float>(defaultValue);
    metadata_.SetParamInfo(index, name, FF_TYPE_INTEGER, def);
    metadata_.SetParamDefault(index, def);
    metadata_.SetParamRange(index, static_cast<float>(min), static_cast<float>(max));
    return append(def, nullptr, FF_TYPE_INTEGER, group);
}

int ParamRegistry::addBoolParam(const char* name, bool defaultValue, const char* group) {
    unsigned index = static_cast<unsigned>(values_.size());
    float def = defaultValue ? 1.0f : 0.0f;
    metadata_.SetParamInfo(index, name, FF_TYPE_BOOLEAN, def);
    return append(def, nullptr, FF_TYPE_BOOLEAN, group);
}

int ParamRegistry::addOptionParam(const char* name, const std::vector<const char*>& labels, int defaultIndex,
                                  const char* group) {
    unsigned index = static_cast<unsigned>(values_.size());
    float def = static_cast<float>(defaultIndex);
    metadata_.SetOptionParamInfo(index, name, static_cast<unsigned>(labels.size()), def);
    // A label's value is its position, so choosing the third label sets the parameter to 2.
    for (unsigned i = 0; i < labels.size(); ++i)
        metadata_.SetParamElementInfo(index, i, labels[i], static_cast<float>(i));
    return append(def, nullptr, FF_TYPE_OPTION, group);
}

int ParamRegistry::addTextParam(const char* name, const char* defaultText, const char* group) {
    unsigned index = static_cast<unsigned>(values_.size());
    const char* text = defaultText ? defaultText : "";
    metadata_.SetTextParamInfo(index, name, text);
    // The numeric slot of a text parameter is only a placeholder that keeps the vectors aligned.
    return append(0.0f, text, FF_TYPE_TEXT, group);
}

// Registers the channels as three consecutive parameters in the order red, green, blue. With four
// parameters present, "tint" becomes index 4, "tint_green" 5 and "tint_blue" 6, and 4 is returned;
// the effect reaches the other channels by adding 1 and 2.
int ParamRegistry::addColorParam(const char* name, float red, float green, float blue, const char* group) {
    const std::string base = name ? name : "";
    const struct {
        std::string name;
        FFUInt32 type;
        float value;
    } parts[3] = {
        {base, FF_TYPE_RED, red}, {base + "_green", FF_TYPE_GREEN, green}, {base + "_blue", FF_TYPE_BLUE, blue}};
    int first = static_cast<int>(values_.size());
    for (const auto& part : parts) {
        // The size is read again in each pass because append has moved it on by one.
        metadata_.SetParamInfo(static_cast<unsigned>(values_.size()), part.name.c_str(), part.type, part.value);
        append(part.value, nullptr, part.type, group);
    }
    return first;
}

int ParamRegistry::declare(const ParamRow& entry) {
    switch (entry.kind) {
        case ParamKind::Integer:
            // The row stores its numbers as floats; the casts drop any fraction, so 2.9 becomes 2.
            return addIntParam(entry.name, static_cast<int>(entry.def[0]), static_cast<int>(entry.min),
                               static_cast<int>(entry.max), entry.group);
        case ParamKind::Boolean:
            return addBoolParam(entry.name, entry.def[0] != 0.0f, entry.group);
        case ParamKind::Option:
            return addOptionParam(
                entry.name, std::vector<const char*>(entry.options.labels, entry.options.labels + entry.options.count),
                static_cast<int>(entry.def[0]), entry.group);
        case ParamKind::Text:
            return addTextParam(entry.name, entry.text, entry.group);
        case ParamKind::Color:
            return addColorParam(entry.name, entry.def[0], entry.def[1], entry.def[2], entry.group);
        case ParamKind::Float:
            break;
    }
    // Float rows leave the switch and end here, as would a kind without a case of its own.
    return addFloatParam(entry.name, entry.def[0], entry.min, entry.max, entry.group);
}

FFResult ParamRegistry::setFloat(unsigned index, float value) {
    if (index >= values_.size()) return FF_FAIL;
    // Finite values are not clamped to the registered range: 7 sent to a 0..1 parameter is stored
    // as 7.
    values_[index] = std::isfinite(value) ? value : 0.0f;
    return FF_SUCCESS;
}

FFResult ParamRegistry::setText(unsigned index, const char* text, bool& changed) {
    changed = false;
    if (index >= texts_.size()) return FF_FAIL;
    const char* source = text ? text : "";
    // Bounded scan: a longer text is never read past the limit.
    std::size_t length = strnlen(source, kMaxTextBytes);
    std::string& stored = texts_[index];
    // Comparing sizes first keeps memcmp inside both buffers. Sending the same text again returns
    // here and leaves the revision alone, so nothing derived from it is rebuilt.
    if (stored.size() == length && std::memcmp(stored.data(), source, length) == 0) return FF_SUCCESS;
    stored.assign(source, length);
    ++textRevisions_[index];
    changed = true;
    return FF_SUCCESS;
}

float ParamRegistry::getFloat(unsigned index) const { return index < values_.size() ? values_[index] : 0.0f; }

// The pointer leads into the stored string, so a later setText that changes this text can
// invalidate it.
const char* ParamRegistry::getText(unsigned index) const { return index < texts_.size() ? texts_[index].c_str() : ""; }

const char* ParamRegistry::display(unsigned index) {
    if (index >= values_.size()) return "";
    if (textTyped_[index]) return texts_[index].c_str();
    const ffgl::ParamInfo* info = metadata_.GetParamInfo(index);
    // Kept in a member because the returned pointer must outlive this call; the next number
    // formatted overwrites it.
    display_ = formatParamDisplay(info ? info->type : FF_TYPE_STANDARD, values_[index]);
    return display_.c_str();
}

const std::string& ParamRegistry::text(int index) const { return isValid(index) ? texts_[index] : kEmpty; }

unsigned ParamRegistry::textRevision(int index) const { return isValid(index) ? textRevisions_[index] : 0u; }

}  // namespace fx
