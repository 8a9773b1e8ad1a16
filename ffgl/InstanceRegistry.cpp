#include "ffgl/InstanceRegistry.h"

#include "ffgl/PluginInfo.h"

namespace ffgl {

InstanceRegistry& InstanceRegistry::process() {
    static InstanceRegistry registry;
    return registry;
}

InstanceRegistry::~InstanceRegistry() {
    for (const void* handle : live_) delete static_cast<CFFGLPlugin*>(const_cast<void*>(handle));
    live_.clear();
    destroyPrototype();
}

CFFGLPlugin* InstanceRegistry::create() {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::registered();
    if (!info || !info->GetFactory()) return nullptr;
    CFFGLPlugin* instance = nullptr;
    try {
        if (info->GetFactory()(&instance) != FF_SUCCESS) {
            delete instance;
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
    return instance;
}

CFFGLPlugin* InstanceRegistry::prototype() {
    if (!prototype_) prototype_ = create();
    return prototype_;
}

void InstanceRegistry::destroyPrototype() {
    delete prototype_;
    prototype_ = nullptr;
}

void InstanceRegistry::add(CFFGLPlugin* instance) {
    if (instance) live_.insert(instance);
}

CFFGLPlugin* InstanceRegistry::find(FFInstanceID handle) const {
    if (!handle) return nullptr;
    auto it = live_.find(handle);
    return it == live_.end() ? nullptr : static_cast<CFFGLPlugin*>(const_cast<void*>(*it));
}

void InstanceRegistry::destroy(CFFGLPlugin* instance) {
    if (!instance) return;
    live_.erase(instance);
    delete instance;
}

}  // namespace ffgl
