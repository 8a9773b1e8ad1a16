// The one plugin this library registers: its identity records and the factory that makes its
// objects. A static CFFGLPluginInfo in the plugin's own code registers itself at library load.
#pragma once
#include <string>

#include "ffgl/FFGL.h"

class CFFGLPlugin;

// Creates one plugin object; returns FF_SUCCESS and stores it, or FF_FAIL and stores nullptr.
using FPCREATEINSTANCEGL = FFResult (*)(CFFGLPlugin** instance);

class CFFGLPluginInfo {
public:
    // Identifier and name are cut to the record's 4 and 16 characters and zero-filled.
    CFFGLPluginInfo(FPCREATEINSTANCEGL factory, const char* uniqueId, const char* name, FFUInt32 apiMajor,
                    FFUInt32 apiMinor, FFUInt32 versionMajor, FFUInt32 versionMinor, FFUInt32 type,
                    const char* description, const char* about);
    ~CFFGLPluginInfo();
    CFFGLPluginInfo(const CFFGLPluginInfo&) = delete;
    CFFGLPluginInfo& operator=(const CFFGLPluginInfo&) = delete;

    const PluginInfoStruct* GetPluginInfo() const { return &info_; }
    const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extendedInfo_; }
    FPCREATEINSTANCEGL GetFactory() const { return factory_; }

    // The registration made at library load, nullptr before (or without) one.
    static const CFFGLPluginInfo* registered();

private:
    FPCREATEINSTANCEGL factory_;
    std::string description_;
    std::string about_;
    PluginInfoStruct info_{};
    PluginExtendedInfoStruct extendedInfo_{};
};
