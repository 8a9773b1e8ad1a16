// Recording the live output: each tick of the file's rate gets the frame shown at its moment, the
// file lasts as long as the recording, and a failure leaves no file.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/render/ChildProcess.h"
#include "tools/studio/Recorder.h"

namespace {

using studio::Recorder;
using studio::RecordTicks;

TEST(StudioRecorder, TicksBeforeEachMomentAreCountedOnce) {
    struct Step {
        double at;
        long fresh;
    };
    // 25 frames a second from t = 10: tick k at 10 + k / 25.
    RecordTicks ticks(render::Rate{25, 1}, 10.0);
    for (const Step& s : {Step{9.0, 0}, Step{10.0, 0}, Step{10.001, 1}, Step{10.2, 4}, Step{10.2, 0}, Step{10.19, 0},
                          Step{11.0, 20}, Step{11.5, 13}})
        EXPECT_EQ(ticks.advance(s.at), s.fresh) << "at " << s.at;
    EXPECT_EQ(ticks.ticks(), 38);
}

class RecorderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/studio-record-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        int status = 0;
        render::captureOutput({"rm", "-rf", dir_}, status);
    }
    // A flat grey picture, as the effect draws it (premultiplied, opaque).
    static render::RgbaImage grey(int level) {
        render::RgbaImage image;
        image.resize(32, 24);
        for (std::size_t p = 0; p < image.pixels.size(); ++p)
            image.pixels[p] = p % 4 == 3 ? 255 : static_cast<std::uint8_t>(level);
        return image;
    }
    // The grey level of every frame of a video.
    static std::string levels(const std::string& path) {
        int status = 0;
        const std::string raw = render::captureOutput(
            {"ffmpeg", "-v", "error", "-i", path, "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
            status);
        return status == 0 ? raw : std::string();
    }
    // Files in the folder besides none.
    int entries() const {
        int status = 0;
        const std::string listing = render::captureOutput({"ls", "-A", dir_}, status);
        int n = 0;
        for (char c : listing) n += c == '\n';
        return n;
    }
    std::string dir_;
};

TEST_F(RecorderFiles, EachTickShowsTheFrameOnScreenThenAndTheFileLastsAsLongAsTheRecording) {
    const std::string path = dir_ + "/take.mp4";
    Recorder recorder;
    std::string error;
    // Ten frames a second for one second; the output changed at 0.3 s and 0.5 s.
    ASSERT_TRUE(recorder.start(path, 32, 24, render::Rate{10, 1}, 100.0, error)) << error;
    EXPECT_TRUE(recorder.recording());
    recorder.add(grey(40), 100.0);
    recorder.add(grey(120), 100.3);
    recorder.add(grey(220), 100.5);
    ASSERT_TRUE(recorder.stop(101.0, error)) << error;
    EXPECT_EQ(recorder.frames(), 10);
    const std::string got = levels(path);
    ASSERT_EQ(got.size(), 10u);
    const int expected[10] = {40, 40, 40, 120, 120, 220, 220, 220, 220, 220};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(static_cast<unsigned char>(got[static_cast<std::size_t>(i)]), expected[i], 6) << "frame " << i;
    EXPECT_EQ(entries(), 1) << "a leftover beside the recording";
}

TEST_F(RecorderFiles, AFailedRecordingLeavesNothing) {
    Recorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.start(dir_ + "/missing/take.mp4", 32, 24, render::Rate{10, 1}, 0.0, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    ASSERT_TRUE(recorder.start(dir_ + "/take.mp4", 32, 24, render::Rate{10, 1}, 0.0, error)) << error;
    recorder.add(grey(40), 0.0);
    render::RgbaImage other;
    other.resize(16, 16);
    recorder.add(other, 0.5);
    EXPECT_FALSE(recorder.stop(1.0, error));
    EXPECT_NE(error.find("size"), std::string::npos) << error;
    EXPECT_EQ(entries(), 0);
}

}  // namespace
