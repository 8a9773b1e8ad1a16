#include "tests/support/PluginScope.h"

namespace testrig {
namespace {
// Thread-local and trivially constructed: read from the allocation hooks, which may run before
// anything else in this process is set up.
thread_local bool tInside = false;
}  // namespace

bool insidePlugin() { return tInside; }

FFMixed scopedPlugMain(FFUInt32 functionCode, FFMixed input, FFInstanceID instance) {
    const bool outer = tInside;
    tInside = true;
    const FFMixed result = plugMain(functionCode, input, instance);
    tInside = outer;
    return result;
}

}  // namespace testrig
