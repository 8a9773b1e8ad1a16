// Hosts with one render thread per output: two instances, each created, driven and destroyed on
// its own thread with its own GL context. The plugin takes no locks, so this host serialises
// what touches the shared instance list (instantiate, deinstantiate) as hosts do; frames and
// value changes of the two instances run truly in parallel, each instance with its glyph worker.
// Run under ThreadSanitizer by scripts/sanitize.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/boundary/BoundaryFixture.h"

namespace {

using boundary::host;

// Every thread arrives, then all go on.
class Rendezvous {
public:
    explicit Rendezvous(int parties) : parties_(parties) {}
    void arriveAndWait() {
        const int generation = generation_.load();
        if (arrived_.fetch_add(1) + 1 == parties_) {
            arrived_.store(0);
            generation_.fetch_add(1);
        } else {
            while (generation_.load() == generation) std::this_thread::yield();
        }
    }

private:
    const int parties_;
    std::atomic<int> arrived_{0};
    std::atomic<int> generation_{0};
};

struct ThreadResult {
    bool contextOk = false;
    bool instantiated = false;
    int framesOk = 0;
    int glErrors = 0;
    bool deinstantiated = false;
    std::string error;
};

void renderThread(int k, int frames, std::mutex& hostLock, Rendezvous& meet, ThreadResult& out) {
    testgl::HeadlessGL gl;
    {
        std::lock_guard<std::mutex> g(hostLock);  // context creation runs glewInit, a process-wide write
        out.contextOk = gl.create();
        if (!out.contextOk) out.error = gl.error();
    }
    testgl::Framebuffer target;
    FFInstanceID id = nullptr;
    if (out.contextOk) {
        target.create(160, 90);
        std::lock_guard<std::mutex> g(hostLock);
        id = host().instantiate(160, 90);
        out.instantiated = id != nullptr;
    }
    meet.arriveAndWait();

    if (id) {
        const unsigned label = static_cast<unsigned>(host().findParam("Label Text"));
        host().setOption(id, "Detect", "Simulated");
        host().setOption(id, "Label Mode", "Custom");
        for (int f = 0; f < frames; ++f) {
            if (f % 10 == 0) {
                const std::string words = "T" + std::to_string(k) + "-" + std::to_string(f) + ", \xE1\xBA\xA0%id, \xC3\x9C";
                host().setText(id, label, words.c_str());
                host().setFloat(id, 0, static_cast<float>((f / 10 + k) % 7));  // Look
            }
            if (host().processFrame(id, nullptr, target.fbo) == FF_SUCCESS) ++out.framesOk;
            if (glGetError() != GL_NO_ERROR) ++out.glErrors;
        }
    }
    meet.arriveAndWait();

    if (id) {
        std::lock_guard<std::mutex> g(hostLock);
        out.deinstantiated = host().deinstantiate(id) == FF_SUCCESS;
    }
    if (out.contextOk) {
        target.release();
        gl.destroy();
    }
}

TEST(HostThreads, TwoInstancesRenderInParallelOnTheirOwnThreadsAndContexts) {
    ASSERT_TRUE(host().loaded()) << host().error();
    // The first metadata query builds the prototype; a host makes it before its threads start.
    ASSERT_EQ(host().paramCount(), 49);
    const int frames = 120;
    std::mutex hostLock;
    Rendezvous meet(2);
    ThreadResult results[2];
    std::thread a(renderThread, 0, frames, std::ref(hostLock), std::ref(meet), std::ref(results[0]));
    std::thread b(renderThread, 1, frames, std::ref(hostLock), std::ref(meet), std::ref(results[1]));
    a.join();
    b.join();
    for (const ThreadResult& r : results) {
        ASSERT_TRUE(r.contextOk) << r.error;
        EXPECT_TRUE(r.instantiated);
        EXPECT_EQ(r.framesOk, frames);
        EXPECT_EQ(r.glErrors, 0);
        EXPECT_TRUE(r.deinstantiated);
    }
}

}  // namespace
