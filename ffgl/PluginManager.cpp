/*
 * Keeps the parameter table as a vector in which position is the parameter index. Registering
 * calls go through rowForRegistration, which may append or reset a row; the other setters go
 * through row and change only a row that exists. So a parameter is registered first and refined
 * afterwards.
 */
#include "ffgl/PluginManager.h"

namespace {
const char* orEmpty(const char* text) { return text ? text : ""; }
}  // namespace

ffgl::ParamInfo* CFFGLPluginManager::rowForRegistration(unsigned index) {
    // With 3 rows, index 3 appends, index 1 resets that row and index 4 is refused, so the table
    // never has gaps.
    if (index > params_.size()) return nullptr;
    if (index == params_.size()) params_.emplace_back();
    // Registering again drops the old range, group, elements and visibility, which must then be
    // set anew. The returned pointer holds only until the next append, which may move the rows.
    params_[index] = ffgl::ParamInfo{};
    return &params_[index];
}

ffgl::ParamInfo* CFFGLPluginManager::row(unsigned index) { return index < params_.size() ? &params_[index] : nullptr; }

const ffgl::ParamInfo* CFFGLPluginManager::GetParamInfo(unsigned index) const {
    return index < params_.size() ? &params_[index] : nullptr;
}

bool CFFGLPluginManager::SetParamInfo(unsigned index, const char* name, FFUInt32 type, float defaultValue) {
    ffgl::ParamInfo* p = rowForRegistration(index);
    if (!p) return false;
    p->name = orEmpty(name);
    p->type = type;
    p->defaultValue = defaultValue;
    return true;
}

bool CFFGLPluginManager::SetOptionParamInfo(unsigned index, const char* name, unsigned elementCount,
                                            float defaultValue) {
    if (!SetParamInfo(index, name, FF_TYPE_OPTION, defaultValue)) return false;
    // Elements start with empty names and value 0; SetParamElementInfo fills them and refuses an
    // element at or past this count.
    params_[index].elements.resize(elementCount);
    return true;
}

bool CFFGLPluginManager::SetParamElementInfo(unsigned index, unsigned element, const char* name, float value) {
    ffgl::ParamInfo* p = row(index);
    if (!p || element >= p->elements.size()) return false;
    p->elements[element].name = orEmpty(name);
    p->elements[element].value = value;
    return true;
}

bool CFFGLPluginManager::SetTextParamInfo(unsigned index, const char* name, const char* defaultText) {
    // The float default is unused filler here; the text default goes into its own field.
    if (!SetParamInfo(index, name, FF_TYPE_TEXT, 0.0f)) return false;
    params_[index].defaultText = orEmpty(defaultText);
    return true;
}

bool CFFGLPluginManager::SetParamDefault(unsigned index, float defaultValue) {
    ffgl::ParamInfo* p = row(index);
    if (!p) return false;
    p->defaultValue = defaultValue;
    return true;
}

bool CFFGLPluginManager::SetParamRange(unsigned index, float min, float max) {
    ffgl::ParamInfo* p = row(index);
    if (!p) return false;
    // Replaces the 0..1 a new row starts with; defaultValue is left as registered.
    p->range = RangeStruct{min, max};
    return true;
}

bool CFFGLPluginManager::SetParamGroup(unsigned index, const char* group) {
    ffgl::ParamInfo* p = row(index);
    if (!p) return false;
    p->group = orEmpty(group);
    return true;
}

bool CFFGLPluginManager::SetParamVisibility(unsigned index, bool visible) {
    ffgl::ParamInfo* p = row(index);
    if (!p) return false;
    p->visible = visible;
    return true;
}
