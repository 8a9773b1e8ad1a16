// The host kit the studio and the render tool share: each attached module's log lines reach only
// its own host, the child helper's reads give way when told to, and "Render…" runs the render
// tool on the module the studio has loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "tools/host/FfglHost.h"
#include "tools/render/ChildProcess.h"
#include "tools/studio/RenderTask.h"

namespace {

// Two made-up modules: each keeps the log callback its host hands it, as a plugin does.
template <int Module>
struct FakeModule {
    static PFNLog log;
    static FFMixed FF_CALL plugMain(FFUInt32, FFMixed, FFInstanceID) { return FFMixed{}; }
    static void FF_CALL setLogCallback(PFNLog callback) { log = callback; }
};
template <int Module>
PFNLog FakeModule<Module>::log = nullptr;

TEST(HostKitLogs, EachModuleLogsToItsOwnHost) {
    ffglhost::FfglHost a, b;
    ASSERT_TRUE(a.attach(&FakeModule<0>::plugMain, &FakeModule<0>::setLogCallback)) << a.error();
    ASSERT_TRUE(b.attach(&FakeModule<1>::plugMain, &FakeModule<1>::setLogCallback)) << b.error();
    ASSERT_NE(FakeModule<0>::log, nullptr);
    ASSERT_NE(FakeModule<1>::log, nullptr);
    FakeModule<0>::log("from a");
    FakeModule<1>::log("from b");
    FakeModule<0>::log("again a");
    EXPECT_EQ(a.takeLogs(), (std::vector<std::string>{"from a", "again a"}));
    EXPECT_EQ(b.takeLogs(), (std::vector<std::string>{"from b"}));
    EXPECT_TRUE(a.takeLogs().empty());
    b.unload();  // the module is told to stop logging; a's lines still reach a
    EXPECT_EQ(FakeModule<1>::log, nullptr);
    FakeModule<0>::log("still a");
    EXPECT_EQ(a.logs(), (std::vector<std::string>{"still a"}));
}

TEST(HostKitChild, ReadsGiveWayWhenStopped) {
    // A child that says one line and then nothing: readSome hands over what came, and a read
    // waiting for more returns once the stop flag is set instead of waiting for the child.
    std::atomic<bool> stop{false};
    render::ChildProcess child;
    child.setCancel(&stop);
    ASSERT_TRUE(child.start({"sh", "-c", "echo ready; exec sleep 60"}, render::ChildProcess::Pipe::FromStdout));
    char line[64] = {};
    ASSERT_EQ(child.readSome(line, sizeof line), 6u);
    EXPECT_EQ(std::string(line, 6), "ready\n");
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    char frame[4096];
    EXPECT_EQ(child.readFull(frame, sizeof frame), 0u);
    stopper.join();
    child.terminate();
    EXPECT_FALSE(child.running());
}

// A fresh folder, removed with what is in it.
struct Folder {
    std::string path;
    Folder() {
        char dir[] = "/tmp/host-kit-XXXXXX";
        if (::mkdtemp(dir)) path = dir;
    }
    ~Folder() {
        int status = 0;
        if (!path.empty()) render::captureOutput({"rm", "-rf", path}, status);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

bool copyFile(const std::string& from, const std::string& to) {
    int status = 0;
    render::captureOutput({"cp", from, to}, status);
    return status == 0;
}

bool hasArgument(const std::vector<std::string>& argv, const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i + 1 < argv.size(); ++i)
        if (argv[i] == a && argv[i + 1] == b) return true;
    return false;
}

TEST(StudioRender, PassesTheLoadedModuleUnlessItIsTheBuildsOwn) {
    Folder dir;
    const std::string link = dir.file("same-effect.so");
    ASSERT_EQ(::symlink(SENTRYLUME_PLUGIN_PATH, link.c_str()), 0);
    const std::string other = dir.file("other-effect.so");
    ASSERT_TRUE(copyFile(SENTRYLUME_PLUGIN_PATH, other));
    studio::RenderSettings s;
    s.outputPath = dir.file("out.mp4");
    s.values = {{"Look", "Thermal"}};
    struct Case {
        std::string module;
        bool passed;
    } cases[] = {{SENTRYLUME_PLUGIN_PATH, false}, {link, false}, {other, true}};
    for (const Case& c : cases) {
        s.pluginPath = c.module;
        const std::vector<std::string> argv = studio::renderCommand(s, "tool", SENTRYLUME_PLUGIN_PATH);
        EXPECT_EQ(hasArgument(argv, "--plugin", c.module), c.passed) << c.module;
        EXPECT_TRUE(hasArgument(argv, "--set", "Look=Thermal"));
    }
}

studio::RenderTask::State finish(studio::RenderTask& task) {
    while (task.state() == studio::RenderTask::State::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return task.state();
}

TEST(StudioRender, RendersTheLoadedModuleInTheRenderTool) {
    Folder dir;
    const std::string clip = dir.file("clip.mkv");
    int status = 0;
    render::captureOutput(
        {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=64x48:r=10", "-frames:v", "3", "-c:v", "ffv1", clip},
        status);
    ASSERT_EQ(status, 0);
    // Another module than the build's own: a copy of it renders; a file that is no effect fails
    // naming the file, so it is the module that was used.
    const std::string other = dir.file("other-effect.so");
    ASSERT_TRUE(copyFile(SENTRYLUME_PLUGIN_PATH, other));
    const std::string notEffect = dir.file("not-an-effect.so");
    ASSERT_TRUE(copyFile(clip, notEffect));

    studio::RenderTask task(SENTRYLUME_RENDER_PATH, SENTRYLUME_PLUGIN_PATH);
    studio::RenderSettings s;
    s.inputPath = clip;
    s.outputPath = dir.file("frames/");
    s.pluginPath = other;
    ASSERT_TRUE(task.start(s));
    EXPECT_EQ(finish(task), studio::RenderTask::State::Done) << task.message();
    EXPECT_FLOAT_EQ(task.progress(), 1.0f);
    EXPECT_EQ(::access(dir.file("frames/frame_000003.png").c_str(), R_OK), 0);

    s.pluginPath = notEffect;
    s.outputPath = dir.file("failed/");
    ASSERT_TRUE(task.start(s));
    EXPECT_EQ(finish(task), studio::RenderTask::State::Failed);
    EXPECT_NE(task.message().find(notEffect), std::string::npos) << task.message();
}

}  // namespace
