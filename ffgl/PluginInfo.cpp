/*
 * Fills the host-facing records once, in the constructor, then publishes the object through a
 * single slot that registered() reads. The records point into the object's own strings, so they
 * are valid only while it lives.
 */
#include "ffgl/PluginInfo.h"

#include <cstring>

namespace {
// The registration slot: one plugin per library.
const CFFGLPluginInfo* gRegistered = nullptr;

// Text that fills the field gets no terminator: "ABCDE" in a 4-byte field becomes "ABCD" with no
// zero after it, so readers must go by the width.
void copyFixed(char* field, std::size_t width, const char* text) {
    std::memset(field, 0, width);
    if (!text) return;
    std::size_t n = std::strlen(text);
    std::memcpy(field, text, n < width ? n : width);
}
}  // namespace

CFFGLPluginInfo::CFFGLPluginInfo(FPCREATEINSTANCEGL factory, const char* uniqueId, const char* name, FFUInt32 apiMajor,
                                 FFUInt32 apiMinor, FFUInt32 versionMajor, FFUInt32 versionMinor, FFUInt32 type,
                                 const char* description, const char* about)
    : factory_(factory), description_(description ? description : ""), about_(about ? about : "") {
    info_.APIMajorVersion = apiMajor;
    info_.APIMinorVersion = apiMinor;
    copyFixed(info_.PluginUniqueID, sizeof info_.PluginUniqueID, uniqueId);
    copyFixed(info_.PluginName, sizeof info_.PluginName, name);
    info_.PluginType = type;
    extendedInfo_.PluginMajorVersion = versionMajor;
    extendedInfo_.PluginMinorVersion = versionMinor;
    extendedInfo_.Description = description_.c_str();
    extendedInfo_.About = about_.c_str();
    extendedInfo_.FreeFrameExtendedDataSize = 0;
    extendedInfo_.FreeFrameExtendedDataBlock = nullptr;
    gRegistered = this;
}

CFFGLPluginInfo::~CFFGLPluginInfo() {
    // If a second object has registered since, the slot is no longer this one's and must stay.
    if (gRegistered == this) gRegistered = nullptr;
}

const CFFGLPluginInfo* CFFGLPluginInfo::registered() { return gRegistered; }
