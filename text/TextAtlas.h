// The glyph cache: turns (face, code point) into glyphs that can be drawn. Glyphs that are not
// in the texture yet are queued for a worker thread, which renders their distance fields; the
// render thread packs finished bitmaps into one R8 texture once per frame in update(). Nothing
// on the render thread ever waits for a glyph: layout leaves a not-ready glyph out (keeping its
// advance) and picks it up a frame or two later.
//
// Threads. "Render thread" is the thread that owns the GL context and calls every public
// member; the worker thread only runs workerLoop(). Per member:
//   faces_                      written only in the constructor; then read by both threads
//   cache_, cpuPixels_, texture_, size_, cpuOnly_, cursorX_, cursorY_, rowHeight_,
//   worker_, workerStarted_, regularFace, boldFace, kerningCache_   render thread only
//   queue_, results_, stop_,    both threads, only under mutex_
//   working_
//   wake_                       worker waits on it (with mutex_) while the queue is empty;
//                               requestGlyph notifies one, the destructor all
//   renderer_                   worker thread only
// The worker holds mutex_ only to take a request and to hand in a result, never while
// rendering; the render thread only to push or move requests, take results and clear.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "text/FontFace.h"
#include "text/GlyphBitmap.h"
#include "text/GlyphInfo.h"
#include "text/SdfGlyph.h"
#include "gl/GL.h"

// Characters the effect renders ahead of its first HUD frame, for both faces.
inline constexpr const char* kPrewarmCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ .:-#%/";

class TextAtlas {
public:
    // Parses the embedded faces; no GL, the worker is not started yet.
    TextAtlas();
    // With faces of the caller's choosing (tests: an unloaded face, a different order).
    explicit TextAtlas(std::vector<FontFace> faces);
    // Stops and joins the worker. No GL calls: release() belongs to GL teardown.
    ~TextAtlas();
    TextAtlas(const TextAtlas&) = delete;
    TextAtlas& operator=(const TextAtlas&) = delete;

    // (Re)creates the size x size texture (R8, mipmapped, cleared to 0) and forgets every glyph;
    // starts the worker the first time. False when GL reported an error ("text atlas").
    bool create(int size);
    // The same cache, queue, worker and packing with the texels kept in memory instead of a GL
    // texture, for tests and tools without a context. texture() stays 0, so nothing is drawn.
    bool createWithoutGL(int size);
    // Deletes the texture and forgets every glyph, queued request and finished bitmap. The
    // worker keeps running, idle.
    void release();
    // Once per frame before layout: packs and uploads what the worker has finished.
    void update();

    // The glyph of a code point in a face, ready or not (a copy of the cache entry). A new
    // glyph that needs a bitmap is queued, at the front with priority. Asking again with
    // priority for one still queued moves it to the front.
    GlyphInfo requestGlyph(int face, std::uint32_t codePoint, bool priority);
    // Pair kerning in em; 0 unless both glyphs come from the same loaded face.
    float kerning(const GlyphInfo& left, const GlyphInfo& right) const;
    // Index of the face registered under exactly this name, or -1.
    int findFace(const std::string& name) const;
    // Queues every code point except line feed and carriage return, without priority.
    void prewarm(int face, const std::u32string& text);
    // Queues kPrewarmCharacters in regularFace and boldFace (after selectFaces()): the effect's
    // warm-up, which tests repeat through this call so they warm what the effect warms.
    void prewarmEffectGlyphs();
    // The effect's choice: regularFace = "Chakra Petch Medium" (or 0), boldFace =
    // "Chakra Petch Bold" (or regularFace).
    void selectFaces();

    GLuint texture() const { return texture_; }
    int size() const { return size_; }
    bool hasStorage() const { return texture_ != 0 || cpuOnly_; }
    const std::vector<FontFace>& faces() const { return faces_; }
    const FontFace* face(int index) const;

    // Inspection for tests and tools (render thread).
    std::size_t cachedGlyphs() const { return cache_.size(); }
    std::size_t pendingGlyphs() const;  // cache entries not ready yet
    std::vector<GlyphRequest> queuedRequests() const;
    // Nothing queued and nothing being rendered: every glyph asked for so far is in results or
    // packed. An offline renderer that waits for this between frames gets the same atlas, and the
    // same text, whatever the worker's timing; the frame path never asks.
    bool workerIdle() const;
    const std::vector<std::uint8_t>& cpuPixels() const { return cpuPixels_; }  // createWithoutGL only

    int regularFace = 0;
    int boldFace = 0;

private:
    bool createStorage(int size, bool withGL);
    GlyphInfo resolveGlyph(int face, std::uint32_t codePoint) const;
    void startWorker();
    void workerLoop();
    void clearRequestsAndResults();

    std::vector<FontFace> faces_;
    std::unordered_map<std::uint64_t, GlyphInfo> cache_;
    // Pair adjustments already looked up: stb_truetype walks the GPOS lookups on every query,
    // which was most of the layout time. Depends on the faces only, so it is never cleared.
    mutable std::unordered_map<std::uint64_t, float> kerningCache_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<GlyphRequest> queue_;
    std::vector<GlyphBitmap> results_;
    bool stop_ = false;
    bool working_ = false;  // the worker took a request and has not handed in its result

    std::thread worker_;
    bool workerStarted_ = false;
    SdfGlyphRenderer renderer_;

    GLuint texture_ = 0;
    bool cpuOnly_ = false;
    std::vector<std::uint8_t> cpuPixels_;
    int size_ = 0;
    int cursorX_ = 1;
    int cursorY_ = 1;
    int rowHeight_ = 0;
};
