/*
 * Builds plugin objects through the registered factory and keeps the set of handles a host may
 * use. An object from create can be found only after add; destroy takes it out of the set before
 * deleting it. The prototype is held apart and is not entered in the set.
 */
#include "ffgl/InstanceRegistry.h"

#include "ffgl/PluginInfo.h"

namespace ffgl {

InstanceRegistry& InstanceRegistry::process() {
    static InstanceRegistry* registry = new InstanceRegistry();
    return *registry;
}

CFFGLPlugin* InstanceRegistry::create() {
    const CFFGLPluginInfo* info = CFFGLPluginInfo::registered();
    if (!info || !info->GetFactory()) return nullptr;
    CFFGLPlugin* instance = nullptr;
    try {
        if (info->GetFactory()(&instance) != FF_SUCCESS) {
            // A factory may store an object and still report failure; if it stored none, deleting
            // null does nothing.
            delete instance;
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
    return instance;
}

CFFGLPlugin* InstanceRegistry::prototype() {
    // A failed create leaves the pointer null, so the next call tries again.
    if (!prototype_) prototype_ = create();
    return prototype_;
}

void InstanceRegistry::destroyPrototype() {
    delete prototype_;
    prototype_ = nullptr;
}

void InstanceRegistry::add(CFFGLPlugin* instance) {
    if (!instance) return;
    std::unique_lock<std::shared_mutex> lock(liveLock_);
    live_.insert(instance);
}

CFFGLPlugin* InstanceRegistry::find(FFInstanceID handle) const {
    if (!handle) return nullptr;
    std::shared_lock<std::shared_mutex> lock(liveLock_);
    auto it = live_.find(handle);
    // The lookup compares addresses only; the cast back holds because add inserted a CFFGLPlugin
    // pointer.
    return it == live_.end() ? nullptr : static_cast<CFFGLPlugin*>(const_cast<void*>(*it));
}

void InstanceRegistry::destroy(CFFGLPlugin* instance) {
    if (!instance) return;
    {
        std::unique_lock<std::shared_mutex> lock(liveLock_);
        live_.erase(instance);
    }
    // Deleted outside the lock: teardown joins the instance's worker, and lookups of other
    // instances need not wait for that.
    delete instance;
}

std::size_t InstanceRegistry::liveCount() const {
    std::shared_lock<std::shared_mutex> lock(liveLock_);
    return live_.size();
}

}  // namespace ffgl
