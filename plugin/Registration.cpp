// The one effect this library offers to hosts, registered at library load.
#include "ffgl/PluginInfo.h"
#include "plugin/Sentrylume.h"
#include "plugin/SentrylumeDescriptor.h"
#include "sentrylume/Version.h"

const char kSentrylumeDescription[] =
    "Tracking HUD: boxes, IDs, network links, thermal, night vision, point cloud, ink trails";

const fx::PluginDescriptor kSentrylumeDescriptor = {"OVSL",
                                                    "ORVEX Sentrylume",
                                                    "ORVEX Sentrylume",
                                                    "orvex-sentrylume",
                                                    sentrylume::kVersion,
                                                    fx::kPluginKindEffect,
                                                    kSentrylumeDescription};

FFResult createSentrylume(CFFGLPlugin** instance) {
    if (!instance) return FF_FAIL;
    *instance = nullptr;
    try {
        *instance = new Sentrylume();
    } catch (...) {
        // Whatever the constructor had allocated is already released by unwinding.
        return FF_FAIL;
    }
    return FF_SUCCESS;
}

namespace {
// The record has room for major and minor only; hosts show "major.minor".
const CFFGLPluginInfo kRegistration(createSentrylume, "OVSL", "ORVEX Sentrylume", 2, 1, sentrylume::kVersionMajor,
                                    sentrylume::kVersionMinor, FF_EFFECT, kSentrylumeDescription,
                                    "ORVEX visual tools - https://orvex.example");
}  // namespace
