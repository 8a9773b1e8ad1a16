// The metadata side of a plugin object: the parameter table and the capabilities a host reads.
// The prototype's table answers every global query, so each instance builds the same table in
// its constructor.
#pragma once
#include <vector>

#include "ffgl/FFGL.h"
#include "ffgl/ParamInfo.h"

class CFFGLPluginManager {
public:
    CFFGLPluginManager() = default;
    virtual ~CFFGLPluginManager() = default;
    CFFGLPluginManager(const CFFGLPluginManager&) = delete;
    CFFGLPluginManager& operator=(const CFFGLPluginManager&) = delete;

    // Registration. A parameter's index is its position; registering index == count appends,
    // an index beyond that is refused (returns false), a smaller one replaces the row.
    bool SetParamInfo(unsigned index, const char* name, FFUInt32 type, float defaultValue);
    bool SetOptionParamInfo(unsigned index, const char* name, unsigned elementCount, float defaultValue);
    bool SetParamElementInfo(unsigned index, unsigned element, const char* name, float value);
    bool SetTextParamInfo(unsigned index, const char* name, const char* defaultText);
    bool SetParamDefault(unsigned index, float defaultValue);
    bool SetParamRange(unsigned index, float min, float max);
    bool SetParamGroup(unsigned index, const char* group);
    bool SetParamVisibility(unsigned index, bool visible);

    // Queries; nullptr for an index out of range.
    unsigned GetNumParams() const { return static_cast<unsigned>(params_.size()); }
    const ffgl::ParamInfo* GetParamInfo(unsigned index) const;

    unsigned GetMinInputs() const { return minInputs_; }
    unsigned GetMaxInputs() const { return maxInputs_; }
    bool IsTimeSupported() const { return timeSupported_; }
    bool IsTopLeftTextureOrientationSupported() const { return topLeftSupported_; }

protected:
    void SetMinInputs(unsigned n) { minInputs_ = n; }
    void SetMaxInputs(unsigned n) { maxInputs_ = n; }
    void SetTimeSupported(bool on) { timeSupported_ = on; }
    void SetTopLeftTextureOrientationSupported(bool on) { topLeftSupported_ = on; }

private:
    ffgl::ParamInfo* rowForRegistration(unsigned index);
    ffgl::ParamInfo* row(unsigned index);

    std::vector<ffgl::ParamInfo> params_;
    unsigned minInputs_ = 0;
    unsigned maxInputs_ = 0;
    bool timeSupported_ = true;
    bool topLeftSupported_ = false;
};
