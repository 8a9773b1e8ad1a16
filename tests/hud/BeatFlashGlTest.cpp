// The beat flash and the beat glitch follow the host's bar phase only while it moves. A host that
// sends no beat information, or one whose transport is stopped, must get the same picture as with
// "Flash On Beat" off and no glitch; once the phase runs, the beat shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/support/EffectRig.h"

namespace {

using testrig::EffectRun;
using testrig::host;

constexpr int kW = 320;
constexpr int kH = 180;
constexpr float kBpm = 120.0f;  // the plugin's own default tempo, so the status line reads the same
// At 120 BPM and 60 frames per second a bar lasts 120 frames; the last frame lands on a beat.
constexpr int kFrames = 31;

enum class Transport { None, Stopped, Running };

struct Look {
    const char* look;
    bool flash;    // "Flash On Beat"
    float glitch;  // "Glitch"
};

std::vector<std::uint8_t> render(const Look& l, Transport transport) {
    EffectRun run(kW, kH);
    EXPECT_TRUE(run.ready());
    EXPECT_TRUE(run.option("Look", l.look));
    EXPECT_TRUE(run.option("Detect", "Simulated"));
    EXPECT_TRUE(run.allToggles("On"));
    // Text shows glyphs as the atlas worker delivers them, a frame sooner or later from run to
    // run; everything else is drawn the same way every time.
    EXPECT_TRUE(run.option("Labels", "Off"));
    EXPECT_TRUE(run.option("HUD Text", "Off"));
    EXPECT_TRUE(run.value("Flash On Beat", l.flash ? 1.0f : 0.0f));
    EXPECT_TRUE(run.value("Glitch", l.glitch));
    for (int f = 0; f < kFrames; ++f) {
        if (transport == Transport::Stopped) host().setBeatInfo(run.id(), kBpm, 0.25f);
        if (transport == Transport::Running) host().setBeatInfo(run.id(), kBpm, static_cast<float>(f) / 120.0f);
        EXPECT_EQ(run.step(), FF_SUCCESS);
    }
    return run.read();
}

int differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
    return n;
}

TEST(BeatFlash, NoBeatWithoutAMovingBarPhase) {
    ASSERT_NE(testgl::sharedContext(), nullptr);
    ASSERT_TRUE(host().loaded()) << host().error();
    // Looks whose composite the flash touches as well as the boxes.
    for (const char* look : {"Tracking Fog", "Night Vision", "Thermal"}) {
        SCOPED_TRACE(look);
        const std::vector<std::uint8_t> calm = render({look, false, 0.0f}, Transport::None);
        EXPECT_EQ(differingPixels(render({look, true, 1.0f}, Transport::None), calm), 0) << "no beat information";
        EXPECT_EQ(differingPixels(render({look, true, 1.0f}, Transport::Stopped), calm), 0) << "stopped transport";
        // Once the phase runs, the same settings do show the beat.
        EXPECT_GT(differingPixels(render({look, true, 1.0f}, Transport::Running), calm), 100) << "running transport";
    }
}

}  // namespace
