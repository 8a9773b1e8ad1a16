// The built plugin module behind the black-box host, loaded once per test executable. Suites that
// use it talk to the plugin only through plugMain, as a host does.
#pragma once
#include <cstdint>

#include "tools/host/FfglHost.h"

namespace builtplugin {

// Loaded on first use; when loading fails, loaded() is false and error() says why.
inline ffglhost::FfglHost& host() {
    static ffglhost::FfglHost* h = [] {
        auto* created = new ffglhost::FfglHost();
        created->load(SENTRYLUME_PLUGIN_PATH);
        return created;
    }();
    return *h;
}

// True for the FF_FAIL answer of a call whose result is returned as a pointer-sized value.
inline bool isFail(const FFMixed& r) { return reinterpret_cast<std::uintptr_t>(r.PointerValue) == FF_FAIL; }

}  // namespace builtplugin
