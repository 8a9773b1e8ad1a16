#include "tools/render/InProcessClock.h"

#include <utility>

#include "ffgl/InstanceRegistry.h"
#include "fx/FxPlugin.h"

namespace render {

bool installClockSource(FFInstanceID instance, fx::ClockSource source) {
    auto* plugin = dynamic_cast<fx::FxPlugin*>(ffgl::InstanceRegistry::process().find(instance));
    if (!plugin) return false;
    plugin->setClockSource(std::move(source));
    return true;
}

}  // namespace render
