// The live parameter values of one plugin object and the declarations that register their
// metadata. Values are kept in each parameter's own range, exactly as the host sends them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/ParamSchema.h"
#include "ffgl/FFGL.h"
#include "ffgl/PluginManager.h"

namespace fx {

class ParamRegistry {
public:
    // Texts longer than this many bytes are cut, even inside a multi-byte character.
    static constexpr std::size_t kMaxTextBytes = 1048576;

    explicit ParamRegistry(CFFGLPluginManager& metadata) : metadata_(metadata) {}

    // Declarations (constructor only). Each returns the new parameter's index; a null group
    // leaves the parameter ungrouped. Defaults are kept unclamped in the metadata.
    int addFloatParam(const char* name, float defaultValue, float min, float max, const char* group);
    int addIntParam(const char* name, int defaultValue, int min, int max, const char* group);
    int addBoolParam(const char* name, bool defaultValue, const char* group);
    int addOptionParam(const char* name, const std::vector<const char*>& labels, int defaultIndex, const char* group);
    int addTextParam(const char* name, const char* defaultText, const char* group);
    // Three parameters: name (red), name + "_green", name + "_blue". Returns the red index.
    int addColorParam(const char* name, float red, float green, float blue, const char* group);
    // One schema row by its kind, with its default, range, labels and group.
    int declare(const ParamRow& entry);

    // Host side. Non-finite floats are stored as 0; a missing text counts as empty.
    FFResult setFloat(unsigned index, float value);
    // `changed` tells whether the stored text differs afterwards.
    FFResult setText(unsigned index, const char* text, bool& changed);
    float getFloat(unsigned index) const;
    const char* getText(unsigned index) const;
    // Valid until the next display call on this registry.
    const char* display(unsigned index);
    bool isTextTyped(unsigned index) const { return index < textTyped_.size() && textTyped_[index]; }

    // Effect side: a negative or too large index reads as 0 or empty.
    std::size_t count() const { return values_.size(); }
    bool isValid(int index) const { return index >= 0 && static_cast<std::size_t>(index) < values_.size(); }
    float value(int index) const { return isValid(index) ? values_[index] : 0.0f; }
    const std::string& text(int index) const;
    // Counts the changes of a text, so a reader can rebuild what it derives only when it changed.
    unsigned textRevision(int index) const;

private:
    int append(float value, const char* text, FFUInt32 type, const char* group);

    CFFGLPluginManager& metadata_;
    std::vector<float> values_;
    std::vector<std::string> texts_;
    std::vector<bool> textTyped_;
    std::vector<unsigned> textRevisions_;
    std::string display_;
};

}  // namespace fx
