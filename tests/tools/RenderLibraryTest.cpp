// The render job as a library, the way a studio runs it on a worker thread: progress per frame,
// every message through the callback, and a cancel flag that keeps what was rendered.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/tools/ToolRunner.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderMessages.h"

TEST(RenderLibrary, CancelFromProgressKeepsTheFramesAndReportsThroughCallbacks) {
    tooltest::TempDir dir;
    render::RenderOptions options;
    options.outputPath = dir.file("frames/");
    options.width = 64;
    options.height = 48;
    options.maxFrames = 50;
    std::string error;
    ASSERT_TRUE(render::classifyPaths(options, error)) << error;

    std::atomic<bool> cancel{false};
    std::vector<std::pair<long, long>> progress;
    std::vector<std::string> lines;
    render::RenderCallbacks callbacks;
    callbacks.cancel = &cancel;
    callbacks.progress = [&](render::RenderStage stage, long done, long total) {
        EXPECT_EQ(stage, render::RenderStage::Video);
        progress.emplace_back(done, total);
        if (done == 3) cancel = true;
    };
    callbacks.message = [&](const std::string& line) { lines.push_back(line); };
    int status = -1;
    // On a thread of its own, as a studio calls it; the GL context is the job's own.
    std::thread worker([&] { status = render::runRender(options, callbacks); });
    worker.join();

    EXPECT_EQ(status, render::kExitInterrupted);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.back(), std::make_pair(3L, 50L));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(render::messages::interrupted(3, dir.file("frames/frame_000001.png")), 0), 0u) << lines[0];
    EXPECT_EQ(tooltest::listFolder(dir.file("frames")).size(), 3u);
}
