// The glyph cache with its real worker thread, on in-memory storage (no GL needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "text/EmbeddedFaces.h"
#include "text/TextAtlas.h"
#include "text/Utf8.h"
#include "tests/support/LogCapture.h"
#include "tests/text/AtlasPolling.h"

namespace {

float spaceAdvance(const TextAtlas& atlas, int face) {
    const FontFace& f = atlas.faces()[std::size_t(face)];
    return float(f.advanceUnits(f.glyphIndex(' '))) * f.scale();
}

TEST(TextAtlas, FindsFacesByExactName) {
    TextAtlas atlas;
    EXPECT_EQ(atlas.findFace("Chakra Petch Medium"), 0);
    EXPECT_EQ(atlas.findFace("Chakra Petch Bold"), 1);
    EXPECT_EQ(atlas.findFace("chakra petch bold"), -1);
    EXPECT_EQ(atlas.findFace("Chakra Petch"), -1);
    EXPECT_EQ(atlas.findFace(""), -1);
    atlas.selectFaces();
    EXPECT_EQ(atlas.regularFace, 0);
    EXPECT_EQ(atlas.boldFace, 1);
}

TEST(TextAtlas, WhiteSpaceAndMissingCharactersAreReadyAtOnce) {
    TextAtlas atlas;
    ASSERT_TRUE(atlas.createWithoutGL(256));
    const float space = spaceAdvance(atlas, 0);
    ASSERT_GT(space, 0.1f);
    struct Case {
        std::uint32_t c;
        float advance;
    };
    const Case cases[] = {{0x20, space},   {0xA0, space},  {0x09, 4 * space}, {0x200B, space},
                          {0x3000, space}, {0xFFFD, 0.4f}, {0x4E2D, 0.4f}};
    for (const Case& c : cases) {
        const GlyphInfo g = atlas.requestGlyph(0, c.c, true);
        EXPECT_TRUE(g.ready) << c.c;
        EXPECT_TRUE(g.empty) << c.c;
        EXPECT_FLOAT_EQ(g.advance, c.advance) << c.c;
    }
    for (int badFace : {-1, 2, 1000}) {
        const GlyphInfo g = atlas.requestGlyph(badFace, 'A', true);
        EXPECT_TRUE(g.ready && g.empty);
        EXPECT_EQ(g.advance, 0.0f);
    }
    EXPECT_TRUE(atlas.queuedRequests().empty());
    EXPECT_EQ(atlas.pendingGlyphs(), 0u);
}

TEST(TextAtlas, GlyphsArriveFromTheWorkerAndArePacked) {
    TextAtlas atlas;
    ASSERT_TRUE(atlas.createWithoutGL(512));
    const GlyphInfo first = atlas.requestGlyph(0, 'A', true);
    EXPECT_FALSE(first.ready);
    EXPECT_FALSE(first.empty);
    EXPECT_GT(first.advance, 0.3f);
    atlas.prewarm(1, decodeUtf8("HUD\n\r12"));
    ASSERT_TRUE(pumpUntilSettled(atlas));
    EXPECT_EQ(atlas.cachedGlyphs(), 6u);  // A, and H U D 1 2 in bold

    const GlyphInfo a = atlas.requestGlyph(0, 'A', true);
    ASSERT_TRUE(a.ready);
    EXPECT_FALSE(a.empty);
    EXPECT_EQ(a.face, 0);
    EXPECT_FLOAT_EQ(a.advance, first.advance);
    // Cell with its margin around the letter: plane rect in em, atlas rect inside the texture.
    EXPECT_LT(a.x0, 0.0f);
    EXPECT_LT(a.y0, -0.7f);
    EXPECT_GT(a.y1, 0.15f);
    EXPECT_GT(a.u0, 0.0f);
    EXPECT_GT(a.v0, 0.0f);
    EXPECT_LT(a.u1, 1.0f);
    EXPECT_NEAR((a.u1 - a.u0) * 512, (a.x1 - a.x0) * 64, 1e-3);
    EXPECT_NEAR((a.v1 - a.v0) * 512, (a.y1 - a.y0) * 64, 1e-3);

    // Row 0 and column 0 stay empty; the cell holds the letter's inside (> 128).
    const auto& px = atlas.cpuPixels();
    for (int i = 0; i < 512; ++i) {
        EXPECT_EQ(px[std::size_t(i)], 0);
        EXPECT_EQ(px[std::size_t(i) * 512], 0);
    }
    int inside = 0;
    for (int y = int(a.v0 * 512); y < int(a.v1 * 512); ++y)
        for (int x = int(a.u0 * 512); x < int(a.u1 * 512); ++x) inside += px[std::size_t(y) * 512 + x] > 128;
    EXPECT_GT(inside, 50);
    // Bold glyphs of the same characters are separate entries.
    const GlyphInfo boldH = atlas.requestGlyph(1, 'H', false);
    const GlyphInfo regularH = atlas.requestGlyph(0, 'H', false);
    EXPECT_TRUE(boldH.ready);
    EXPECT_FALSE(regularH.ready);
}

TEST(TextAtlas, AFaceThatFailedFallsBackToTheOthers) {
    LogCapture log;
    std::vector<FontFace> faces(1);
    faces[0].load("Missing Face", nullptr, 0);
    std::vector<FontFace> embedded = loadEmbeddedFaces();
    faces.push_back(embedded[1]);
    EXPECT_EQ(log.count(LogCapture::line(msg::kFontFailed, "Missing Face")), 1);

    TextAtlas atlas(faces);
    ASSERT_TRUE(atlas.createWithoutGL(256));
    const GlyphInfo a = atlas.requestGlyph(0, 'A', true);
    EXPECT_EQ(a.face, 1);
    EXPECT_GT(a.advance, 0.3f);
    const GlyphInfo space = atlas.requestGlyph(0, ' ', true);
    EXPECT_TRUE(space.ready);
    EXPECT_EQ(space.advance, 0.0f);
    const GlyphInfo missing = atlas.requestGlyph(0, 0xFFFD, true);
    EXPECT_TRUE(missing.ready);
    EXPECT_EQ(missing.advance, 0.0f);
    ASSERT_TRUE(pumpUntilSettled(atlas));
    EXPECT_TRUE(atlas.requestGlyph(0, 'A', true).ready);
}

TEST(TextAtlas, KerningNeedsOneLoadedFace) {
    TextAtlas atlas;
    const GlyphInfo a = atlas.requestGlyph(0, 'A', false);
    const GlyphInfo v = atlas.requestGlyph(0, 'V', false);
    const GlyphInfo boldV = atlas.requestGlyph(1, 'V', false);
    EXPECT_LT(atlas.kerning(a, v), 0.0f);
    EXPECT_GT(atlas.kerning(a, v), -0.2f);
    EXPECT_EQ(atlas.kerning(a, boldV), 0.0f);
    const GlyphInfo missing = atlas.requestGlyph(0, 0xFFFD, false);
    EXPECT_EQ(atlas.kerning(missing, v), 0.0f);  // glyph 0
}

TEST(TextAtlas, WithoutStorageNothingIsQueued) {
    TextAtlas atlas;
    const GlyphInfo g = atlas.requestGlyph(0, 'A', true);
    EXPECT_FALSE(g.ready);
    EXPECT_TRUE(atlas.queuedRequests().empty());
    atlas.update();  // no storage: nothing to do
    EXPECT_EQ(atlas.pendingGlyphs(), 1u);
    EXPECT_FALSE(atlas.requestGlyph(0, 'A', true).ready);
}

TEST(TextAtlas, PriorityRequestsJumpTheQueue) {
    TextAtlas atlas;
    ASSERT_TRUE(atlas.createWithoutGL(1024));
    std::u32string many;
    for (char32_t c = 0x21; c < 0x7F; ++c) many.push_back(c);
    for (char32_t c = 0xC0; c < 0x100; ++c) many.push_back(c);
    atlas.prewarm(0, many);
    const std::uint32_t last = std::uint32_t(many.back());

    // Asking again with priority moves the last queued request to the front (unless the worker
    // took it already, which can only happen once it has jumped ahead of everything else).
    atlas.requestGlyph(0, last, true);
    std::vector<GlyphRequest> queue = atlas.queuedRequests();
    ASSERT_GT(queue.size(), 20u);
    const bool atFront = queue.front().codePoint == last;
    const bool anywhere =
        std::any_of(queue.begin(), queue.end(), [&](const GlyphRequest& r) { return r.codePoint == last; });
    EXPECT_TRUE(atFront || !anywhere);

    // A new priority request goes to the front too, in bold.
    atlas.requestGlyph(1, 'W', true);
    queue = atlas.queuedRequests();
    EXPECT_TRUE(queue.empty() || (queue.front().face == 1 && queue.front().codePoint == 'W') ||
                std::none_of(queue.begin(), queue.end(), [](const GlyphRequest& r) { return r.face == 1; }));

    // Without priority the order stays: a repeated normal request changes nothing.
    ASSERT_TRUE(pumpUntil(atlas, [&] { return atlas.requestGlyph(1, 'W', false).ready; }));
    std::size_t readyBefore = 0;
    for (char32_t c : many) readyBefore += atlas.requestGlyph(0, std::uint32_t(c), false).ready ? 1 : 0;
    EXPECT_LT(readyBefore, many.size() / 2) << "the bold W should have been rendered among the first";
    ASSERT_TRUE(pumpUntilSettled(atlas));
}

TEST(TextAtlas, FillingTheAtlasLogsOnceAndStartsOver) {
    LogCapture log;
    TextAtlas atlas;
    ASSERT_TRUE(atlas.createWithoutGL(160));  // room for a handful of cells
    atlas.prewarm(0, U"ABCDEFGHIJKLMNOP");
    ASSERT_TRUE(pumpUntil(atlas, [&] { return !log.lines().empty(); }));
    EXPECT_EQ(log.count(msg::kAtlasFull), 1);
    EXPECT_EQ(atlas.cachedGlyphs(), 0u);
    EXPECT_TRUE(atlas.queuedRequests().empty());
    EXPECT_TRUE(std::all_of(atlas.cpuPixels().begin(), atlas.cpuPixels().end(), [](std::uint8_t v) { return v == 0; }));
    for (int frame = 0; frame < 20; ++frame) atlas.update();
    EXPECT_EQ(log.lines().size(), 1u);

    // Glyphs asked for again are rendered into the fresh atlas.
    EXPECT_FALSE(atlas.requestGlyph(0, 'A', true).ready);
    ASSERT_TRUE(pumpUntilSettled(atlas));
    EXPECT_TRUE(atlas.requestGlyph(0, 'A', true).ready);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(TextAtlas, ACellLargerThanTheAtlasIsDrawnAsNothingInsteadOfResettingForever) {
    LogCapture log;
    TextAtlas atlas;
    ASSERT_TRUE(atlas.createWithoutGL(40));  // smaller than any glyph cell
    atlas.requestGlyph(0, 'A', true);
    ASSERT_TRUE(pumpUntilSettled(atlas));
    const GlyphInfo a = atlas.requestGlyph(0, 'A', true);
    EXPECT_TRUE(a.ready && a.empty);
    EXPECT_GT(a.advance, 0.3f);
    EXPECT_TRUE(log.lines().empty());
}

TEST(TextAtlas, ReleaseThenCreateStartsEmpty) {
    TextAtlas atlas;
    ASSERT_TRUE(atlas.createWithoutGL(256));
    atlas.prewarm(0, U"AB");
    ASSERT_TRUE(pumpUntilSettled(atlas));
    EXPECT_TRUE(atlas.requestGlyph(0, 'A', true).ready);
    atlas.release();
    EXPECT_EQ(atlas.cachedGlyphs(), 0u);
    EXPECT_FALSE(atlas.hasStorage());
    ASSERT_TRUE(atlas.createWithoutGL(256));
    EXPECT_EQ(atlas.cachedGlyphs(), 0u);
    EXPECT_FALSE(atlas.requestGlyph(0, 'A', true).ready);
    EXPECT_EQ(atlas.pendingGlyphs(), 1u);
    ASSERT_TRUE(pumpUntilSettled(atlas));
    EXPECT_TRUE(atlas.requestGlyph(0, 'A', true).ready);
}

TEST(TextAtlas, BadSizesCreateNothing) {
    TextAtlas atlas;
    EXPECT_FALSE(atlas.createWithoutGL(0));
    EXPECT_FALSE(atlas.createWithoutGL(-5));
    EXPECT_FALSE(atlas.createWithoutGL(1 << 20));
    EXPECT_FALSE(atlas.hasStorage());
}

TEST(TextAtlas, DestructionStopsAndJoinsABusyWorker) {
    for (int round = 0; round < 3; ++round) {
        TextAtlas atlas;
        ASSERT_TRUE(atlas.createWithoutGL(1024));
        std::u32string many;
        for (char32_t c = 0x21; c < 0x17F; ++c) many.push_back(c);
        atlas.prewarm(round % 2, many);
        // Leaves with the queue full and the worker mid-glyph; the destructor must return (a
        // hang is caught by this test's own time limit).
        EXPECT_GT(atlas.queuedRequests().size(), 0u);
    }
    TextAtlas neverCreated;  // the worker was never started: nothing to join
    EXPECT_EQ(neverCreated.queuedRequests().size(), 0u);
}

// An offline renderer waits for an idle worker between frames and relies on the next update()
// packing everything asked for so far, in the order asked, however the worker was scheduled. The
// wait spins, so it looks at the worker right after it takes its last request too.
TEST(TextAtlas, AfterTheWorkerIsIdleOneUpdatePacksEverything) {
    std::vector<std::uint8_t> firstPixels;
    for (int round = 0; round < 3; ++round) {
        TextAtlas atlas;
        ASSERT_TRUE(atlas.createWithoutGL(512));
        atlas.prewarm(0, decodeUtf8("SENTRY 0123456789"));
        // In queue order only: a priority request overtakes whatever the worker has not started,
        // so where it lands in the atlas would depend on timing (its drawn text would not).
        atlas.requestGlyph(1, 'Q', false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!atlas.workerIdle() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_TRUE(atlas.workerIdle());
        EXPECT_GT(atlas.pendingGlyphs(), 0u);  // nothing is packed before update()
        atlas.update();
        EXPECT_EQ(atlas.pendingGlyphs(), 0u) << "round " << round;
        if (round == 0)
            firstPixels = atlas.cpuPixels();
        else
            EXPECT_TRUE(atlas.cpuPixels() == firstPixels) << "round " << round;
    }
}

}  // namespace
