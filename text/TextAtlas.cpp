/*
 * Caches glyph metrics per requested face and code point, and packs their distance bitmaps row by
 * row into one square texture or memory image. requestGlyph() resolves a new character at once, so
 * its advance is usable immediately, and queues it only if it has something to draw. The worker
 * turns each queued request into a bitmap, and update() places finished bitmaps and marks their
 * cache entries ready. Storage has to be created before requests can be queued; recreating it,
 * which update() also does when the atlas fills up, empties the cache so glyphs are requested
 * afresh.
 */
#include "text/TextAtlas.h"

#include <algorithm>
#include <utility>

#include "core/Log.h"
#include "core/Messages.h"
#include "text/EmbeddedFaces.h"
#include "text/Utf8.h"
#include "gl/GlState.h"
#include "gl/Texture2D.h"

namespace {

// Has to stay half of kSdfFinePerEm (128 / 2), because update() divides bitmap offsets by it to
// get quads in em.
constexpr float kAtlasPixelsPerEm = 64.0f;
constexpr float kMissingAdvance = 0.4f;  // em gap left by a character no face has
constexpr float kFallbackSpace = 0.25f;  // em, when a face's space has no advance
constexpr int kClearStripRows = 64;
constexpr int kLargestSize = 16384;

// Characters listed here are resolved as ready and empty, so they never reach the worker.
bool isWhiteSpace(std::uint32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x09 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

}  // namespace

TextAtlas::TextAtlas() : TextAtlas(loadEmbeddedFaces()) {}

TextAtlas::TextAtlas(std::vector<FontFace> faces) : faces_(std::move(faces)) {}

// stop_ is set under the mutex so the worker cannot miss it between testing its wait condition and
// going to sleep. The join must finish before members are destroyed, since the worker uses faces_,
// renderer_ and the queue; a glyph being rendered is completed first. Without a successful start
// there is no thread to join.
TextAtlas::~TextAtlas() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

const FontFace* TextAtlas::face(int index) const {
    if (index < 0 || index >= int(faces_.size())) return nullptr;
    return &faces_[std::size_t(index)];
}

bool TextAtlas::create(int size) { return createStorage(size, true); }

bool TextAtlas::createWithoutGL(int size) { return createStorage(size, false); }

bool TextAtlas::createStorage(int size, bool withGL) {
    // Runs before the size check, so a rejected size leaves the atlas without storage.
    release();
    if (size < 2 || size > kLargestSize) return false;
    size_ = size;
    if (withGL) {
        glGenTextures(1, &texture_);
        bindTextureForUpload(texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        // Cleared explicitly: a texture allocated without data has undefined texels, and 0 is
        // what the shader reads as "far outside every glyph".
        const std::vector<std::uint8_t> zeros(std::size_t(size) * kClearStripRows, 0);
        // Clearing in strips keeps the zero buffer small: size 2048 takes 32 uploads of 128 KiB.
        // The last strip is cut to the rows left, for example 64 and then 36 for size 100.
        for (int y = 0; y < size; y += kClearStripRows) {
            const int rows = std::min(kClearStripRows, size - y);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, size, rows, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A level 3 texel covers 8 x 8 base texels, which is less than the 11-texel margin (22
        // fine pixels) around each glyph box.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        cpuOnly_ = true;
        cpuPixels_.assign(std::size_t(size) * std::size_t(size), 0);
    }
    // Packing starts at 1 to leave an empty border texel at the left and top; the >= tests in
    // update() leave one at the right and bottom.
    cursorX_ = 1;
    cursorY_ = 1;
    rowHeight_ = 0;
    cache_.clear();
    clearRequestsAndResults();
    if (!workerStarted_) startWorker();
    return withGL ? checkGLError("text atlas") : true;
}

void TextAtlas::release() {
    if (texture_ != 0) {
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
    cpuOnly_ = false;
    cpuPixels_.clear();
    cpuPixels_.shrink_to_fit();
    cache_.clear();
    clearRequestsAndResults();
}

// A request the worker has already taken is not recalled. Its bitmap still arrives later, and
// update() skips it if the cache has no entry for it by then.
void TextAtlas::clearRequestsAndResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    results_.clear();
}

void TextAtlas::startWorker() {
    workerStarted_ = true;
    worker_ = std::thread(&TextAtlas::workerLoop, this);
}

void TextAtlas::workerLoop() {
    for (;;) {
        GlyphRequest request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            request = queue_.front();
            queue_.pop_front();
            // Set in the same locked section as the pop, so workerIdle() cannot see an empty queue
            // while a request is in hand.
            working_ = true;
        }
        GlyphBitmap bitmap;
        // The bitmap carries the requested face, not the one that supplies the glyph, because the
        // cache is keyed by the request.
        bitmap.face = request.face;
        bitmap.codePoint = request.codePoint;
        // An out-of-range face still hands in a bitmap, which lets update() settle the entry
        // instead of leaving it pending.
        if (request.resolvedFace >= 0 && request.resolvedFace < int(faces_.size()))
            renderer_.render(faces_[std::size_t(request.resolvedFace)], request.glyph, bitmap);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            results_.push_back(std::move(bitmap));
            working_ = false;
        }
    }
}

GlyphInfo TextAtlas::resolveGlyph(int f, std::uint32_t c) const {
    GlyphInfo info;
    const FontFace* requested = face(f);
    if (!requested) {
        info.ready = info.empty = true;
        return info;
    }
    if (isWhiteSpace(c)) {
        info.face = f;
        info.ready = info.empty = true;
        if (requested->loaded()) {
            info.glyph = requested->glyphIndex(c);
            // Every white space character takes the advance of U+0020, and a tab four times that:
            // 0.25 em becomes 1 em. A zero or negative result falls back to kFallbackSpace, for
            // tabs too.
            float advance = float(requested->advanceUnits(requested->glyphIndex(0x20))) * requested->scale();
            if (c == 0x09) advance *= 4.0f;
            info.advance = advance > 0.0f ? advance : kFallbackSpace;
        }
        return info;
    }
    int supplier = f;
    int g = requested->glyphIndex(c);
    // Index 0 means the face lacks the character, so the faces are tried in index order and the
    // first match supplies both glyph and metrics. info.face then differs from f, which kerning()
    // relies on.
    if (g == 0) {
        for (int i = 0; i < int(faces_.size()); ++i) {
            const int other = faces_[std::size_t(i)].glyphIndex(c);
            if (other != 0) {
                supplier = i;
                g = other;
                break;
            }
        }
    }
    if (g == 0) {
        info.face = f;
        info.advance = requested->loaded() ? kMissingAdvance : 0.0f;
        info.ready = info.empty = true;
        return info;
    }
    const FontFace& source = faces_[std::size_t(supplier)];
    info.face = supplier;
    info.glyph = g;
    info.advance = float(source.advanceUnits(g)) * source.scale();
    if (source.glyphIsEmpty(g)) info.ready = info.empty = true;
    return info;
}

GlyphInfo TextAtlas::requestGlyph(int f, std::uint32_t c, bool priority) {
    const std::uint64_t key = glyphKey(f, c);
    const auto found = cache_.find(key);
    if (found != cache_.end()) {
        // Only a request still in the queue can be moved; if the scan finds none, the worker has
        // it or its bitmap is waiting for update().
        if (!found->second.ready && priority) {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = queue_.begin(); it != queue_.end(); ++it) {
                if (it->face == f && it->codePoint == c) {
                    if (it != queue_.begin()) {
                        // Copied before erase(), which invalidates the iterator; the break
                        // afterwards keeps the loop from using it again.
                        const GlyphRequest moved = *it;
                        queue_.erase(it);
                        queue_.push_front(moved);
                    }
                    break;
                }
            }
        }
        return found->second;
    }
    const GlyphInfo info = resolveGlyph(f, c);
    cache_.emplace(key, info);
    if (!info.ready) {
        // Without storage the entry is cached but not queued. createStorage() clears the cache, so
        // the glyph is requested properly afterwards.
        if (hasStorage()) {
            std::lock_guard<std::mutex> lock(mutex_);
            const GlyphRequest request{f, c, info.face, info.glyph};
            if (priority)
                queue_.push_front(request);
            else
                queue_.push_back(request);
        }
        wake_.notify_one();
    }
    return info;
}

void TextAtlas::update() {
    if (!hasStorage()) return;
    std::vector<GlyphBitmap> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (results_.empty()) return;
        // Swapping keeps the lock short: packing and uploading run without blocking the worker.
        finished.swap(results_);
    }
    if (!cpuOnly_) bindTextureForUpload(texture_);
    bool uploaded = false;
    for (const GlyphBitmap& bitmap : finished) {
        const auto entry = cache_.find(glyphKey(bitmap.face, bitmap.codePoint));
        if (entry == cache_.end()) continue;  // forgotten since it was requested
        GlyphInfo& info = entry->second;
        // A cell that could not fit even an empty atlas would reset it on every frame; such a
        // glyph is drawn as nothing instead.
        const bool neverFits = bitmap.width >= size_ - 1 || bitmap.height >= size_ - 1;
        if (bitmap.width <= 0 || bitmap.height <= 0 || neverFits ||
            bitmap.pixels.size() < std::size_t(bitmap.width) * std::size_t(bitmap.height)) {
            info.ready = info.empty = true;
            continue;
        }
        // Starts a new row below the tallest glyph of the current one, plus a gap texel. With size
        // 1024 and cursorX_ 1000, a 30 wide bitmap wraps because 1030 >= 1024.
        if (cursorX_ + bitmap.width >= size_) {
            cursorX_ = 1;
            cursorY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (cursorY_ + bitmap.height >= size_) {
            core::logMessage(msg::kAtlasFull);
            // This clears cache_, so info dangles and the loop must end here. The bitmaps left in
            // finished are dropped too; their glyphs are queued again when next requested. The
            // mode argument is evaluated before release() resets cpuOnly_.
            createStorage(size_, !cpuOnly_);
            return;
        }
        if (cpuOnly_) {
            for (int y = 0; y < bitmap.height; ++y)
                std::copy_n(&bitmap.pixels[std::size_t(y) * bitmap.width], bitmap.width,
                            &cpuPixels_[std::size_t(cursorY_ + y) * size_ + cursorX_]);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, cursorX_, cursorY_, bitmap.width, bitmap.height, GL_RED, GL_UNSIGNED_BYTE,
                            bitmap.pixels.data());
        }
        uploaded = true;
        const float inv = 1.0f / float(size_);
        info.ready = true;
        info.u0 = float(cursorX_) * inv;
        info.v0 = float(cursorY_) * inv;
        info.u1 = float(cursorX_ + bitmap.width) * inv;
        info.v1 = float(cursorY_ + bitmap.height) * inv;
        // Converts texels to em relative to the pen: a bitmap.x of -10 gives -0.15625. The quad
        // spans the whole bitmap, margin included.
        info.x0 = float(bitmap.x) / kAtlasPixelsPerEm;
        info.y0 = float(bitmap.y) / kAtlasPixelsPerEm;
        info.x1 = float(bitmap.x + bitmap.width) / kAtlasPixelsPerEm;
        info.y1 = float(bitmap.y + bitmap.height) / kAtlasPixelsPerEm;
        cursorX_ += bitmap.width + 1;
        rowHeight_ = std::max(rowHeight_, bitmap.height);
    }
    // Rebuilt once per call rather than per glyph, as it recomputes the mip levels of the whole
    // texture.
    if (!cpuOnly_ && uploaded) glGenerateMipmap(GL_TEXTURE_2D);
}

float TextAtlas::kerning(const GlyphInfo& left, const GlyphInfo& right) const {
    if (left.face != right.face || left.glyph == 0 || right.glyph == 0) return 0.0f;
    const FontFace* f = face(left.face);
    if (!f || !f->loaded() || left.glyph < 0 || right.glyph < 0 || left.glyph >= (1 << 24) || right.glyph >= (1 << 24))
        return 0.0f;
    // Packs the face into the top 16 bits and each glyph into 24, which is why indices of 1 << 24
    // or more are refused above. Face 1 with glyphs 5 and 7 gives (1 << 48) | (5 << 24) | 7. The
    // order matters, since a pair and its reverse may kern differently.
    const std::uint64_t key = (std::uint64_t(std::uint32_t(left.face) & 0xFFFF) << 48) |
                              (std::uint64_t(left.glyph) << 24) | std::uint64_t(right.glyph);
    const auto found = kerningCache_.find(key);
    if (found != kerningCache_.end()) return found->second;
    const float k = float(f->kerningUnits(left.glyph, right.glyph)) * f->scale();
    kerningCache_.emplace(key, k);
    return k;
}

int TextAtlas::findFace(const std::string& name) const {
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].name() == name) return int(i);
    return -1;
}

void TextAtlas::prewarm(int f, const std::u32string& text) {
    for (char32_t c : text)
        if (c != U'\n' && c != U'\r') requestGlyph(f, std::uint32_t(c), false);
}

void TextAtlas::prewarmEffectGlyphs() {
    const std::u32string text = decodeUtf8(kPrewarmCharacters);
    prewarm(regularFace, text);
    // If both indices name the same face, this pass finds every glyph cached and queues nothing.
    prewarm(boldFace, text);
}

// The fallbacks replace findFace()'s -1, so both indices end up non-negative. With no faces at
// all, index 0 is still out of range, and resolveGlyph() answers with an empty glyph.
void TextAtlas::selectFaces() {
    regularFace = findFace("Chakra Petch Medium");
    if (regularFace < 0) regularFace = 0;
    boldFace = findFace("Chakra Petch Bold");
    if (boldFace < 0) boldFace = regularFace;
}

std::size_t TextAtlas::pendingGlyphs() const {
    std::size_t n = 0;
    for (const auto& entry : cache_) n += entry.second.ready ? 0 : 1;
    return n;
}

std::vector<GlyphRequest> TextAtlas::queuedRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<GlyphRequest>(queue_.begin(), queue_.end());
}

// Both conditions are read under one lock, so a request moving from queue to worker is not missed.
// Finished bitmaps may still need an update() call.
bool TextAtlas::workerIdle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.empty() && !working_;
}
