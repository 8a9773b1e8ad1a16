// The studio's sources on tiny generated inputs: a clip plays in order and loops, seeks land on
// the asked frame, a folder plays its images, live ffmpeg inputs stream, and bad inputs give
// messages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/render/ChildProcess.h"
#include "tools/render/ImageFiles.h"
#include "tools/studio/FramePump.h"

namespace {

using studio::FramePump;
using studio::SourceKind;

// Makes a fresh folder under /tmp and removes it with its contents on destruction. The tests
// declare it before their pump, so the pump is destroyed first and the folder goes last.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal. If it fails, path_ stays empty and the destructor removes
        // nothing.
        char dir[] = "/tmp/studio-pump-XXXXXX";
        if (::mkdtemp(dir)) path_ = dir;
    }
    ~TempFolder() {
        const std::vector<std::string> argv = {"rm", "-rf", path_};
        int status = 0;
        if (!path_.empty()) render::captureOutput(argv, status);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A clip whose frame n is a flat grey of level step * n, so a frame tells its own number.
bool writeNumberedClip(const std::string& path, int frames, int step = 40) {
    std::string expr;
    // geq fills frame N, counted from 0, with step * N: four frames at step 40 give 0, 40, 80 and
    // 120. The colour source never ends by itself, so -frames:v sets the length. ffv1 is lossless,
    // so the levels survive encoding. Keep step * (frames - 1) within 255, or a level no longer
    // names its frame.
    const std::vector<std::string> argv = {"ffmpeg",    "-v",
                                           "error",     "-y",
                                           "-f",        "lavfi",
                                           "-i",        "color=c=black:s=32x24:r=10,format=gray",
                                           "-vf",       "geq=lum='" + std::to_string(step) + "*N'",
                                           "-frames:v", std::to_string(frames),
                                           "-c:v",      "ffv1",
                                           path};
    int status = 0;
    render::captureOutput(argv, status);
    return status == 0;
}

// Waits up to two seconds for the next frame.
bool takeWithin(FramePump& pump, render::RgbaImage& frame, long& index) {
    for (int i = 0; i < 200; ++i) {
        // Taking comes before the error check, so a frame that is ready still counts when an error
        // has been set too. With no frame ready, an error ends the wait early.
        if (pump.take(frame, index)) return true;
        if (!pump.error().empty()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The first byte of the first pixel stands for the whole frame, which is enough because the frames
// measured here are one flat grey. An empty frame gives -1, which no byte can hold.
int level(const render::RgbaImage& frame) { return frame.pixels.empty() ? -1 : frame.pixels[0]; }

TEST(StudioFramePump, VideoPlaysInOrderLoopsAndSeeks) {
    TempFolder dir;
    const std::string clip = dir.file("numbers.mkv");
    ASSERT_TRUE(writeNumberedClip(clip, 4));
    std::string error;
    const studio::SourceRequest request = studio::classifySource(clip, error);
    ASSERT_EQ(request.kind, SourceKind::VideoFile) << error;
    FramePump pump;
    ASSERT_TRUE(pump.open(request, error)) << error;
    EXPECT_EQ(pump.width(), 32);
    EXPECT_EQ(pump.height(), 24);
    EXPECT_DOUBLE_EQ(pump.fps(), 10.0);

    render::RgbaImage frame;
    long index = -1;
    // Without a call to want() the pump hands out each frame in turn. The index is the place in
    // the clip, so after 3 it goes back to 0 and does not count on.
    for (long expected : {0L, 1L, 2L, 3L, 0L, 1L}) {
        ASSERT_TRUE(takeWithin(pump, frame, index)) << pump.error();
        EXPECT_EQ(index, expected);
        // Neighbouring levels are 40 apart, so a tolerance of 3 allows for rounding in the colour
        // conversion without taking one frame for another.
        EXPECT_NEAR(level(frame), 40 * expected, 3) << "frame " << expected;
    }
    EXPECT_EQ(pump.frameCount(), 4);
    pump.seek(2);
    ASSERT_TRUE(takeWithin(pump, frame, index));
    EXPECT_EQ(index, 2);
    EXPECT_NEAR(level(frame), 80, 3);
    ASSERT_TRUE(takeWithin(pump, frame, index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(pump.error().empty());
}

// Played on a clock, the pump hands out the wanted frame, never a later one, whether it is reached
// by dropping frames, by restarting the decoder further on or back, or round the loop.
TEST(StudioFramePump, VideoOnAClockGivesTheWantedFrame) {
    TempFolder dir;
    const std::string clip = dir.file("numbers.mkv");
    // The last level is 10 * 23 = 230, which still fits a byte, and steps of 10 stay distinct
    // under the tolerance of 3 used below.
    const int frames = 24, step = 10;
    ASSERT_TRUE(writeNumberedClip(clip, frames, step));
    std::string error;
    FramePump pump;
    ASSERT_TRUE(pump.open(studio::classifySource(clip, error), error)) << error;
    render::RgbaImage frame;
    long index = -1;
    // Ahead by a few and by many (decoded and dropped), back (the decoder starts again there), round
    // the end of the loop.
    for (long wanted : {0L, 5L, 6L, 9L, 22L, 14L, 13L, 23L, 0L, 1L}) {
        pump.want(wanted);
        int handedOut = 0;
        do {
            ASSERT_TRUE(takeWithin(pump, frame, index)) << "wanted " << wanted << ": " << pump.error();
            // On a step back, such as 22 to 14, this also demands that anything decoded ahead is
            // thrown away: a leftover frame 23 would fail here.
            ASSERT_LE(index, wanted) << "a frame before its time";
            ++handedOut;
        } while (index != wanted);
        // At most the one decoded ahead before it: the frames in between are not handed out.
        EXPECT_LE(handedOut, 2) << "wanted " << wanted;
        EXPECT_NEAR(level(frame), step * wanted, 3) << "frame " << wanted;
    }
    // Nothing newer comes while the wanted frame stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The sleep lasted two frame times at 10 fps. Passing time alone must not move the pump on;
    // that takes another want().
    EXPECT_FALSE(pump.take(frame, index));
}

TEST(StudioFramePump, FolderPlaysItsImagesInNameOrderAndLoops) {
    TempFolder dir;
    for (int i = 0; i < 3; ++i) {
        render::RgbaImage image;
        image.resize(8, 6);
        // Every fourth byte is alpha and stays opaque; the others get 50, 100 or 150 for images 0,
        // 1 and 2.
        for (std::size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = p % 4 == 3 ? 255 : 50 * (i + 1);
        std::string error;
        ASSERT_TRUE(render::savePng(dir.file("img" + std::to_string(i) + ".png"), image, error)) << error;
    }
    std::string error;
    const studio::SourceRequest request = studio::classifySource(dir.path(), error);
    ASSERT_EQ(request.kind, SourceKind::ImageFolder);
    FramePump pump;
    ASSERT_TRUE(pump.open(request, error)) << error;
    EXPECT_EQ(pump.frameCount(), 3);
    render::RgbaImage frame;
    long index = -1;
    for (long expected : {0L, 1L, 2L, 0L}) {
        ASSERT_TRUE(takeWithin(pump, frame, index)) << pump.error();
        EXPECT_EQ(index, expected);
        // PNG is lossless and the images are opaque, so the level must match exactly, unlike the
        // clip's.
        EXPECT_EQ(level(frame), 50 * (expected + 1));
    }
    // On a clock a picture is read directly, at the rate asked for.
    studio::SourceRequest slow = request;
    slow.folderFps = 12.5;
    // The pump is still open on the same folder; opening it again without close() must switch to
    // the new request and its rate.
    ASSERT_TRUE(pump.open(slow, error)) << error;
    EXPECT_DOUBLE_EQ(pump.fps(), 12.5);
    pump.want(2);
    do {
        ASSERT_TRUE(takeWithin(pump, frame, index)) << pump.error();
        // Earlier pictures may be handed out on the way to the wanted one, later ones may not.
        ASSERT_LE(index, 2);
    } while (index != 2);
    EXPECT_EQ(level(frame), 150);
}

TEST(StudioFramePump, LiveInputStreamsAtTheAskedSize) {
    studio::SourceRequest request;
    request.kind = SourceKind::Live;
    // The lavfi prefix names ffmpeg's own generated input, so no camera is needed. The asked 40x30
    // has the same 4:3 shape as the 64x48 source.
    request.path = "lavfi:testsrc=size=64x48:rate=25";
    request.liveWidth = 40;
    request.liveHeight = 30;
    FramePump pump;
    std::string error;
    ASSERT_TRUE(pump.open(request, error)) << error;
    EXPECT_EQ(pump.fps(), 0.0);
    render::RgbaImage frame;
    long index = -1;
    ASSERT_TRUE(takeWithin(pump, frame, index)) << pump.error();
    EXPECT_EQ(frame.width, 40);
    EXPECT_EQ(frame.height, 30);
    ASSERT_TRUE(takeWithin(pump, frame, index)) << pump.error();
    // Only growth is required, not exactly 1, so a live source may skip frames between two takes.
    EXPECT_GT(index, 0);
    pump.close();  // returns although ffmpeg would stream for ever
}

TEST(StudioFramePump, BadInputsGiveMessages) {
    TempFolder dir;
    const std::string notVideo = dir.file("notes.txt");
    std::FILE* f = std::fopen(notVideo.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a video\n", f);
    // Closing flushes the text to disk, so whatever probes the file next sees its contents.
    std::fclose(f);

    std::string error;
    EXPECT_EQ(studio::classifySource(dir.file("missing.mp4"), error).kind, SourceKind::None);
    EXPECT_NE(error.find("missing.mp4"), std::string::npos) << error;

    FramePump pump;
    // Cleared before each case, so a message left by the one before cannot satisfy the checks.
    error.clear();
    // classifySource runs first, as the argument, and both calls share the error string. Whichever
    // of them turns the file down, open() must return false and a message naming the file must
    // remain.
    EXPECT_FALSE(pump.open(studio::classifySource(notVideo, error), error));
    EXPECT_NE(error.find("notes.txt"), std::string::npos) << error;
    EXPECT_FALSE(pump.isOpen());

    error.clear();
    // The same pump is used again after a failed open(), here and for the camera below, so a
    // failure must leave it fit for another try.
    EXPECT_FALSE(pump.open(studio::classifySource(dir.path(), error), error));  // a folder without images
    EXPECT_FALSE(error.empty());

    // An absent camera: opening succeeds (ffmpeg runs in the worker), then the worker reports.
    studio::SourceRequest camera;
    camera.kind = SourceKind::Live;
    camera.path = "/dev/video-none-here";
    error.clear();
    ASSERT_TRUE(pump.open(camera, error)) << error;
    render::RgbaImage frame;
    long index = -1;
    // This returns as soon as the worker reports its error, or after two seconds without a frame;
    // the next check tells the two apart.
    EXPECT_FALSE(takeWithin(pump, frame, index));
    EXPECT_NE(pump.error().find("/dev/video-none-here"), std::string::npos) << pump.error();
}

// Polls for up to ten seconds.
template <typename Condition>
bool within(Condition done) {
    // The condition runs again on each poll, so it may do work of its own, such as taking frames.
    // It is not run again once it has held.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(StudioFramePump, SourceThatGoesAwayIsMissingAndComesBack) {
    TempFolder dir;
    const std::string clip = dir.file("numbers.mkv");
    ASSERT_TRUE(writeNumberedClip(clip, 2));
    const std::string folder = dir.file("stills");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    render::RgbaImage still;
    still.resize(8, 6);
    std::string error;
    ASSERT_TRUE(render::savePng(folder + "/a.png", still, error)) << error;

    for (const std::string& path : {clip, folder}) {
        SCOPED_TRACE(path);
        FramePump pump;
        ASSERT_TRUE(pump.open(studio::classifySource(path, error), error)) << error;
        render::RgbaImage frame;
        long index = -1;
        ASSERT_TRUE(takeWithin(pump, frame, index)) << pump.error();
        // Renaming keeps the contents, so the same source can come back later. A process that
        // already has the file open can go on reading it, so frames may still arrive for a while
        // after the move.
        const std::string away = path + ".away";
        ASSERT_EQ(std::rename(path.c_str(), away.c_str()), 0);
        ASSERT_TRUE(within([&] { return pump.take(frame, index) || pump.missing(); }));
        // The comma drops take()'s result: frames still on their way are drained at each poll, and
        // missing() alone decides when to stop.
        ASSERT_TRUE(within([&] { return pump.take(frame, index), pump.missing(); }));
        EXPECT_NE(pump.error().find("missing"), std::string::npos) << pump.error();
        EXPECT_NE(pump.error().find(path), std::string::npos) << pump.error();
        ASSERT_EQ(std::rename(away.c_str(), path.c_str()), 0);
        // missing() is tested first, so a frame is taken only once the pump has found the source
        // again. No second open() is needed, and the error must be gone by then.
        ASSERT_TRUE(within([&] { return !pump.missing() && pump.take(frame, index); })) << pump.error();
        EXPECT_TRUE(pump.error().empty()) << pump.error();
    }

    // Opening another source while one is missing just works.
    FramePump pump;
    ASSERT_TRUE(pump.open(studio::classifySource(clip, error), error)) << error;
    const std::string away = clip + ".away";
    ASSERT_EQ(std::rename(clip.c_str(), away.c_str()), 0);
    render::RgbaImage frame;
    long index = -1;
    ASSERT_TRUE(within([&] { return pump.take(frame, index), pump.missing(); }));
    // The clip is still under its other name here, so missing() can be false below only if the
    // state of the old source was dropped.
    ASSERT_TRUE(pump.open(studio::classifySource(folder, error), error)) << error;
    EXPECT_TRUE(takeWithin(pump, frame, index)) << pump.error();
    EXPECT_FALSE(pump.missing());
}

TEST(StudioFramePump, FfmpegMessagesStayOffTheTerminal) {
    TempFolder dir;
    const std::string notVideo = dir.file("notes.mp4");
    std::FILE* f = std::fopen(notVideo.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a video\n", f);
    std::fclose(f);
    // This process's stderr, which the children would inherit, goes to a file for the call.
    render::ErrorCapture terminal;
    ASSERT_GE(terminal.fd(), 0);
    // Flushed before the switch, so text already buffered goes to the real stderr and not into the
    // capture.
    std::fflush(stderr);
    // Keeps a second descriptor for the real stderr, from which it is restored below.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(terminal.fd(), STDERR_FILENO);
    FramePump pump;
    std::string error;
    // The result is stored and checked only after stderr is back: a failing ASSERT at this point
    // would return with stderr still pointing at the capture file.
    const bool opened = pump.open(studio::classifySource(notVideo, error), error);
    // Flushed again before switching back, so anything this process buffered during the call lands
    // in the capture, where the check can see it.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_FALSE(opened);
    EXPECT_EQ(terminal.text(), "");
    EXPECT_NE(error.find("notes.mp4"), std::string::npos) << error;
    EXPECT_NE(error.find("ffprobe: "), std::string::npos) << error;  // its words, shown with ours
}

TEST(StudioFramePump, LargeVideoIsDecodedAtTheOutputSize) {
    TempFolder dir;
    const std::string clip = dir.file("large.mkv");
    int status = 0;
    render::captureOutput(
        {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=128x96:r=10", "-frames:v", "2", "-c:v", "ffv1", clip},
        status);
    ASSERT_EQ(status, 0);
    std::string error;
    studio::SourceRequest request = studio::classifySource(clip, error);
    // The video is fitted inside the output size, keeping its shape and never enlarged; 0x0 sets
    // no limit. For 64x64 the smaller ratio is 64/128 = 0.5, giving 64x48. For 100x30 it is 30/96
    // = 0.3125, giving 40x30. 320x240 would enlarge, so 128x96 stays.
    struct Case {
        int outWidth, outHeight, width, height;
    } cases[] = {{0, 0, 128, 96}, {320, 240, 128, 96}, {64, 64, 64, 48}, {100, 30, 40, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outWidth) + "x" + std::to_string(c.outHeight));
        request.outputWidth = c.outWidth;
        request.outputHeight = c.outHeight;
        FramePump pump;
        ASSERT_TRUE(pump.open(request, error)) << error;
        // The reduced size is known as soon as open() returns, before a frame is taken, and the
        // frames must then arrive in exactly that size.
        EXPECT_EQ(pump.width(), c.width);
        EXPECT_EQ(pump.height(), c.height);
        render::RgbaImage frame;
        long index = -1;
        ASSERT_TRUE(takeWithin(pump, frame, index)) << pump.error();
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
    }
}

}  // namespace
