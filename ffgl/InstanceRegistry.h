// The plugin objects alive in this process: the prototype that answers metadata queries and the
// working instances handed to the host. Host handles are checked against this list before they
// are used, so a stale or invented handle is refused instead of dereferenced.
#pragma once
#include <unordered_set>

#include "ffgl/FFGLPlugin.h"

namespace ffgl {

class InstanceRegistry {
public:
    ~InstanceRegistry();  // frees objects the host never released (memory only, no GL)

    // The prototype, created through the factory on first use; nullptr when that fails.
    CFFGLPlugin* prototype();
    void destroyPrototype();

    // A new object from the factory, not yet registered; nullptr on failure.
    static CFFGLPlugin* create();
    void add(CFFGLPlugin* instance);
    // The live instance behind a host handle, nullptr for anything else. Never dereferences.
    CFFGLPlugin* find(FFInstanceID handle) const;
    // Forgets and deletes the instance.
    void destroy(CFFGLPlugin* instance);
    std::size_t liveCount() const { return live_.size(); }

    static InstanceRegistry& process();

private:
    CFFGLPlugin* prototype_ = nullptr;
    std::unordered_set<const void*> live_;
};

}  // namespace ffgl
