// The identity an effect hands to its base: who it is and whether it takes an input.
#pragma once
#include <cstdint>

namespace fx {

enum : std::int32_t { kPluginKindEffect = 0, kPluginKindSource = 1 };

struct PluginDescriptor {
    const char* identifier;
    const char* name;  // used in the base's messages
    const char* displayName;
    const char* slug;
    const char* versionText;
    std::int32_t kind;  // kPluginKindSource declares no input, every other kind one
    const char* description;
};

}  // namespace fx
