// The plugin objects alive in this process: the prototype that answers metadata queries and the
// working instances handed to the host. Host handles are checked against this list before they
// are used, so a stale or invented handle is refused instead of dereferenced.
//
// Threads: a host may render one instance while it creates or destroys another on a different
// thread, so the set of live handles is guarded: lookups share the lock, changes take it alone.
// The prototype is made and dropped by the host's global calls, which it does not overlap with
// anything else (the [library] tag on the function codes in ffgl/FFGL.h).
#pragma once
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "ffgl/FFGLPlugin.h"

namespace ffgl {

class InstanceRegistry {
public:
    InstanceRegistry() = default;
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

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
    std::size_t liveCount() const;

    // The process's registry. It is never destroyed: instances a host leaves alive when the
    // library is unloaded keep running threads (the glyph worker), and joining them from a static
    // destructor would wait under the loader lock on Windows and can hang the host. They are left
    // to the process instead.
    static InstanceRegistry& process();

private:
    CFFGLPlugin* prototype_ = nullptr;
    mutable std::shared_mutex liveLock_;
    std::unordered_set<const void*> live_;
};

}  // namespace ffgl
