// Hosts with one render thread per output: two instances, each created, driven and destroyed on
// its own thread with its own GL context. This host serialises instantiate and deinstantiate
// with each other, as hosts do (the first one loads GL entry points process-wide); frames and
// value changes of the two instances run truly in parallel, each instance with its glyph worker.
// And a host that creates and destroys instances on one thread while another renders: the list
// of live instances is then read and changed at once.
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
                const std::string words =
                    "T" + std::to_string(k) + "-" + std::to_string(f) + ", \xE1\xBA\xA0%id, \xC3\x9C";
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

// One thread renders instance A frame after frame while another creates and destroys instances
// in a loop (a host triggering clips): every frame of A looks its handle up while the other
// thread adds and removes handles.
TEST(HostThreads, RenderingWhileAnotherThreadCreatesAndDestroysInstances) {
    ASSERT_TRUE(host().loaded()) << host().error();
    ASSERT_EQ(host().paramCount(), 49);
    constexpr int kCycles = 6;
    std::mutex hostLock;  // contexts (glewInit) and instantiate/deinstantiate, as hosts serialise them
    Rendezvous meet(2);   // both contexts exist and A is live before the churn starts
    std::atomic<bool> done{false};
    ThreadResult render, churn;
    int cycles = 0;

    std::thread renderer([&] {
        testgl::HeadlessGL gl;
        testgl::Framebuffer target;
        FFInstanceID a = nullptr;
        {
            std::lock_guard<std::mutex> g(hostLock);
            render.contextOk = gl.create();
            if (!render.contextOk) render.error = gl.error();
            if (render.contextOk) {
                target.create(64, 36);
                a = host().instantiate(64, 36);
                render.instantiated = a != nullptr;
            }
        }
        meet.arriveAndWait();
        if (a) {
            host().setOption(a, "Detect", "Simulated");
            // At least a few frames, and then for as long as the other thread churns.
            for (int f = 0; f < 5 || !done.load(); ++f) {
                if (host().processFrame(a, nullptr, target.fbo) == FF_SUCCESS) ++render.framesOk;
                if (glGetError() != GL_NO_ERROR) ++render.glErrors;
            }
            std::lock_guard<std::mutex> g(hostLock);
            render.deinstantiated = host().deinstantiate(a) == FF_SUCCESS;
        }
        if (render.contextOk) {
            target.release();
            gl.destroy();
        }
    });

    std::thread creator([&] {
        testgl::HeadlessGL gl;
        {
            std::lock_guard<std::mutex> g(hostLock);
            churn.contextOk = gl.create();
            if (!churn.contextOk) churn.error = gl.error();
        }
        meet.arriveAndWait();
        churn.instantiated = churn.deinstantiated = churn.contextOk;
        for (int i = 0; churn.contextOk && i < kCycles; ++i) {
            std::lock_guard<std::mutex> g(hostLock);
            FFInstanceID b = host().instantiate(32, 18);
            churn.instantiated = churn.instantiated && b != nullptr;
            if (b) churn.deinstantiated = host().deinstantiate(b) == FF_SUCCESS && churn.deinstantiated;
            ++cycles;
        }
        done = true;
        if (churn.contextOk) gl.destroy();
    });
    renderer.join();
    creator.join();

    ASSERT_TRUE(render.contextOk) << render.error;
    ASSERT_TRUE(churn.contextOk) << churn.error;
    EXPECT_TRUE(render.instantiated);
    EXPECT_GE(render.framesOk, 5);
    EXPECT_EQ(render.glErrors, 0);
    EXPECT_TRUE(render.deinstantiated);
    EXPECT_EQ(cycles, kCycles);
    EXPECT_TRUE(churn.instantiated);
    EXPECT_TRUE(churn.deinstantiated);
}

}  // namespace
