/*
 * Turns one analysis grid into candidate positions and moves the existing points towards them.
 * Within update(), scoreCells() fills scores_ and scoredCells_, collectCandidates() reduces those
 * to one candidate per bin and sets binSize_, the match radius follows from it, and buildBuckets()
 * needs that radius before nearestCandidate() may be called. Existing points claim candidates
 * first, and new points are born only from what is left. The buffers are members reused between
 * steps; order_ serves twice, as fill cursors in buildBuckets() and then as the points' matching
 * order.
 */
#include "vision/FeaturePoints.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/Hash01.h"
#include "vision/TargetTracker.h"

namespace {

// Unsigned multiplication wraps, and because the factor is odd, distinct ids keep distinct keys.
std::uint32_t pointSeedKey(std::int32_t id) { return static_cast<std::uint32_t>(id) * 0x9E3779B1u; }

// Clamps before converting, because casting a float outside the int range is undefined behaviour.
int clampToInt(float v, int lo, int hi) {
    if (!(v >= static_cast<float>(lo))) return lo;  // also NaN
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

}  // namespace

namespace {

// Four floats as one value: GCC and Clang lower these to SSE (or NEON) without intrinsics.
typedef float Float4 __attribute__((vector_size(16)));

// The copy through memcpy allows any address: the callers load at c - 1 and c + 1, which cannot
// both be 16-byte aligned.
Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

// Scores each inner cell by the smaller eigenvalue of its gradient sums and returns the largest
// score, or 0 when no cell scores. Border cells have no full 3 x 3 window and stay at 0.
float FeaturePoints::scoreCells(const PointFrame& f) {
    const int gw = f.gridWidth;
    const int gh = f.gridHeight;
    const std::size_t n = static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh);
    scores_.resize(n);
    std::memset(scores_.data(), 0, n * sizeof(float));  // all-zero bits are 0.0f
    scoredCells_.clear();
    if (gw < 3 || gh < 3) return 0.0f;

    // With a real subject in the mask, corners are looked for only inside it, and every mask
    // cell gets a small bonus so that an untextured subject still yields candidates.
    const bool restrict = f.maskCoverage > 0.002f && f.mask != nullptr;
    // The bonus is added before the test for a positive score, so a flat mask cell ends at 0.002
    // and is listed, while a flat cell without a usable mask stays at 0 and is not.
    const float bonus = restrict ? 0.002f : 0.0f;

    // The gradients are taken on the L bytes themselves: every product and window sum is then
    // an integer below 2^24, exact in float, and is scaled to l = L / 255 units only for the
    // final score. Rows stream through three ring slots (L rows and horizontal 3-sums of
    // gx², gy², gx·gy), so everything stays in cache whatever the grid size.
    const std::size_t w = static_cast<std::size_t>(gw);
    lumaRows_.resize(3 * w);
    gradient_.resize(3 * w);
    rowSums_.resize(9 * w);
    const float scale = 1.0f / (255.0f * 255.0f);
    float maxScore = 0.0f;
    const std::uint8_t* cells = f.cellData;
    // Rows r - 1, r and r + 1 always fall into different slots, since three consecutive numbers
    // differ modulo 3.
    auto lumaRow = [&](int r) { return lumaRows_.data() + static_cast<std::size_t>(r % 3) * w; };
    auto loadRow = [&](int r) {
        float* dst = lumaRow(r);
        const std::uint8_t* src = cells + static_cast<std::size_t>(r) * w * 4;
        for (std::size_t c = 0; c < w; ++c) dst[c] = static_cast<float>(src[c * 4]);
    };
    // Row 0 already needs row 1 below it, so both are loaded up front and the loop then stays one
    // row ahead.
    loadRow(0);
    loadRow(1);
    for (int r = 0; r < gh; ++r) {
        // The new row overwrites row r - 2, which is no longer read: at r = 2, row 3 replaces row
        // 0 in slot 0.
        if (r >= 1 && r + 1 < gh) loadRow(r + 1);
        const float* row = lumaRow(r);
        // At the top and bottom the missing neighbour is the row itself, which makes the vertical
        // gradient a one-sided difference.
        const float* up = lumaRow(r > 0 ? r - 1 : 0);
        const float* down = lumaRow(r + 1 < gh ? r + 1 : gh - 1);
        float* gxx = gradient_.data();
        float* gyy = gxx + w;
        float* gxy = gyy + w;
        auto products = [&](int c, float gx) {
            const float gy = down[c] - up[c];
            gxx[c] = gx * gx;
            gyy[c] = gy * gy;
            gxy[c] = gx * gy;
        };
        products(0, row[1] - row[0]);
        int c = 1;
        // The load at c + 1 reads up to index c + 4, hence the bound. With gw = 10 the blocks
        // start at 1 and 5 and cover columns 1 to 8; the loop below takes whatever is left up to
        // gw - 2, and column gw - 1 is handled apart.
        for (; c + 4 < gw; c += 4) {
            const Float4 gx = load4(row + c + 1) - load4(row + c - 1);
            const Float4 gy = load4(down + c) - load4(up + c);
            store4(gxx + c, gx * gx);
            store4(gyy + c, gy * gy);
            store4(gxy + c, gx * gy);
        }
        for (; c + 1 < gw; ++c) products(c, row[c + 1] - row[c - 1]);
        products(gw - 1, row[gw - 1] - row[gw - 2]);

        // Each slot holds three runs of w floats: gx², gy² and gx·gy. Columns 0 and gw - 1 of a
        // run are not written, and the scoring loop does not read them.
        float* slot = rowSums_.data() + static_cast<std::size_t>(r % 3) * 3 * w;
        for (int k = 0; k < 3; ++k) {
            const float* g = gradient_.data() + static_cast<std::size_t>(k) * w;
            float* sum = slot + static_cast<std::size_t>(k) * w;
            int cc = 1;
            for (; cc + 4 < gw; cc += 4) store4(sum + cc, load4(g + cc - 1) + load4(g + cc) + load4(g + cc + 1));
            for (; cc + 1 < gw; ++cc) sum[cc] = g[cc - 1] + g[cc] + g[cc + 1];
        }
        // The window of a row is complete only once the row below it is summed, so scoring starts
        // with row 1 at r = 2 and ends with row gh - 2.
        if (r < 2) continue;
        // Score row r - 1 from the slots of rows r - 2, r - 1 and r.
        const float* a0 = rowSums_.data() + static_cast<std::size_t>((r - 2) % 3) * 3 * w;
        const float* a1 = rowSums_.data() + static_cast<std::size_t>((r - 1) % 3) * 3 * w;
        const float* a2 = slot;
        const std::size_t base = static_cast<std::size_t>(r - 1) * w;
        const std::uint8_t* maskRow = restrict ? f.mask + base : nullptr;
        float* out = scores_.data() + base;
        for (int cc = 1; cc + 1 < gw; ++cc) {
            // A skipped cell keeps the 0 from the initial clear, so it also carries no weight in
            // the later centroid.
            if (maskRow && maskRow[cc] == 0) continue;
            const float a = (a0[cc] + a1[cc] + a2[cc]) * scale;
            const float b = (a0[w + cc] + a1[w + cc] + a2[w + cc]) * scale;
            const float x = (a0[2 * w + cc] + a1[2 * w + cc] + a2[2 * w + cc]) * scale;
            // The smaller eigenvalue is (a + b) / 2 - sqrt((a - b)² / 4 + x²). With a = 0.06, b =
            // 0.02 and x = 0 that is 0.04 - 0.02 = 0.02. A straight edge with a = 0.06 and b = x =
            // 0 gives 0, so only places with gradients in two directions score.
            const float d = (a - b) * (a - b) * 0.25f + x * x;
            float score = (a + b) * 0.5f;
            if (d > 0.0f) score -= std::sqrt(d);
            score += bonus;
            out[cc] = score;
            // Rounding can leave a tiny negative score on an edge; such cells are not listed.
            if (score > 0.0f) {
                scoredCells_.push_back(static_cast<std::int32_t>(base) + cc);
                maxScore = std::max(maxScore, score);
            }
        }
    }
    return maxScore;
}

// Keeps the best cell of each spacing bin, ranks the winners and refines their positions. It needs
// maxScore above 0, which update() checks first, because strengths are divided by it.
void FeaturePoints::collectCandidates(const PointFrame& f, float maxScore, float spacing, int wanted) {
    const int gw = f.gridWidth;
    const int gh = f.gridHeight;
    // The bin side is in cells and at least 1. A 160 x 90 grid with spacing 0.05 gives 8 cells, so
    // 20 x 12 bins.
    const float s = std::max(static_cast<float>(std::max(gw, gh)) * spacing, 1.0f);
    binSize_ = s;
    const int binsX = std::max(1, static_cast<int>(std::ceil(static_cast<float>(gw) / s)));
    const float binsYf = std::ceil(static_cast<float>(gh) / s);
    const int binsY = binsYf > 1.0f ? static_cast<int>(binsYf) : 1;
    binOfColumn_.resize(static_cast<std::size_t>(gw));
    binOfRow_.resize(static_cast<std::size_t>(gh));
    // The bins are looked up per column and row, so the candidate loop needs no division by s; the
    // min keeps a rounded quotient inside the last bin.
    for (int c = 0; c < gw; ++c)
        binOfColumn_[static_cast<std::size_t>(c)] = std::min(static_cast<int>(std::floor(c / s)), binsX - 1);
    for (int r = 0; r < gh; ++r)
        binOfRow_[static_cast<std::size_t>(r)] = std::min(static_cast<int>(std::floor(r / s)), binsY - 1);

    // Walking all candidates by descending value and taking a bin's first visitor is the same as
    // taking each bin's best candidate and ranking those: do the latter, it needs no full sort.
    const std::size_t binCount = static_cast<std::size_t>(binsX) * static_cast<std::size_t>(binsY);
    binValue_.assign(binCount, -1.0f);
    binCell_.assign(binCount, -1);
    // Scores at or below 4 % of the best are dropped. A flat mask cell with just its 0.002 bonus
    // therefore passes only while maxScore is below 0.05.
    const float level = 0.04f * maxScore;
    // Where many cells share one score, as in a flat subject, the jitter decides the winner of a
    // bin. It depends on the cell index alone, so the choice does not flicker between frames with
    // equal scores.
    const float jitter = maxScore * 0.02f;
    // The per-cell jitter hash never changes for a grid size: computed once.
    const std::size_t n = static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh);
    // Comparing the count is enough even if the grid's shape changes, because the hash takes only
    // the index.
    if (cellJitter_.size() != n) {
        cellJitter_.resize(n);
        for (std::size_t i = 0; i < n; ++i) cellJitter_[i] = hash01(31u * static_cast<std::uint32_t>(i));
    }
    for (const std::int32_t i : scoredCells_) {
        const float score = scores_[static_cast<std::size_t>(i)];
        if (!(score > level)) continue;
        const float value = score + cellJitter_[static_cast<std::size_t>(i)] * jitter;
        const std::size_t bin = static_cast<std::size_t>(binOfRow_[static_cast<std::size_t>(i / gw)]) * binsX +
                                static_cast<std::size_t>(binOfColumn_[static_cast<std::size_t>(i % gw)]);
        // Cells arrive in ascending order, so the strict comparison leaves a tie with the lower
        // index, the same rule that the ranking uses.
        if (value > binValue_[bin]) {
            binValue_[bin] = value;
            binCell_[bin] = i;
        }
    }
    ranked_.clear();
    for (std::size_t b = 0; b < binCount; ++b) {
        if (binCell_[b] >= 0) ranked_.push_back({binValue_[b], binCell_[b]});
    }
    auto better = [](const Ranked& a, const Ranked& b) {
        return a.value > b.value || (a.value == b.value && a.cell < b.cell);
    };
    // Twice the wanted number leaves candidates for births after the existing points have claimed
    // theirs: 40 wanted points keep up to 80, and 3 keep up to 8.
    const std::size_t keep = std::min(ranked_.size(), static_cast<std::size_t>(std::max(8, 2 * wanted)));
    if (keep < ranked_.size()) {
        // Moves the best entries to the front so that only those are sorted. Cell indices are
        // unique, so the comparison has no ties and the kept set is fully determined.
        std::nth_element(ranked_.begin(), ranked_.begin() + static_cast<std::ptrdiff_t>(keep), ranked_.end(), better);
        ranked_.resize(keep);
    }
    std::sort(ranked_.begin(), ranked_.end(), better);

    const float cellW = static_cast<float>(f.frameWidth) / static_cast<float>(gw);
    const float cellH = static_cast<float>(f.frameHeight) / static_cast<float>(gh);
    candidates_.clear();
    for (const Ranked& rk : ranked_) {
        const int c = rk.cell % gw;
        const int r = rk.cell / gw;
        // Shifts the position from the cell centre to the score-weighted centroid of the 3 x 3
        // neighbourhood. With 0.03 in the centre and 0.01 to its right, the shift is 0.01 / 0.04 =
        // 0.25 cells. The centre passed the level test, so sw is above 0.
        float sw = 0.0f, sx = 0.0f, sy = 0.0f;
        for (int dr = -1; dr <= 1; ++dr) {
            const int rr = r + dr;
            if (rr < 0 || rr >= gh) continue;
            for (int dc = -1; dc <= 1; ++dc) {
                const int cc = c + dc;
                if (cc < 0 || cc >= gw) continue;
                const float wgt = std::max(scores_[static_cast<std::size_t>(rr * gw + cc)], 0.0f);
                sw += wgt;
                sx += static_cast<float>(dc) * wgt;
                sy += static_cast<float>(dr) * wgt;
            }
        }
        PointCandidate pc;
        pc.x = (static_cast<float>(c) + 0.5f + sx / sw) * cellW;
        pc.y = (static_cast<float>(r) + 0.5f + sy / sw) * cellH;
        // The jitter can lift a value above maxScore, hence the cap at 1.
        pc.strength = std::min(rk.value / maxScore, 1.0f);
        candidates_.push_back(pc);
    }
}

// Sorts candidate indices by bucket with a counting sort: bucket b owns bucketItems_ from
// bucketBegin_[b] up to, but not including, bucketBegin_[b + 1].
void FeaturePoints::buildBuckets() {
    // Zero buckets tell nearestCandidate() that there is nothing to search, so the early return
    // below leaves a valid state.
    bucketsX_ = bucketsY_ = 0;
    if (candidates_.empty() || !(matchRadius_ > 0.0f)) return;
    float minX = candidates_[0].x, maxX = minX, minY = candidates_[0].y, maxY = minY;
    for (const PointCandidate& c : candidates_) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // At least the match radius (so 3 x 3 buckets cover the search disc), at most 64 per side.
    bucketSize_ = std::max({matchRadius_, (maxX - minX) / 64.0f, (maxY - minY) / 64.0f});
    bucketOriginX_ = minX;
    bucketOriginY_ = minY;
    // The extra bucket holds the far edge: a span of 100 at size 40 gives 2.5, cut to 2, so 3
    // buckets.
    bucketsX_ = clampToInt((maxX - minX) / bucketSize_, 0, 64) + 1;
    bucketsY_ = clampToInt((maxY - minY) / bucketSize_, 0, 64) + 1;
    const std::size_t buckets = static_cast<std::size_t>(bucketsX_) * static_cast<std::size_t>(bucketsY_);
    // Counts go one slot late so that the running sum yields the starts: bucket sizes 2, 0, 3 are
    // stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
    bucketBegin_.assign(buckets + 1, 0);
    bucketOf_.resize(candidates_.size());
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const int bx = clampToInt((candidates_[i].x - minX) / bucketSize_, 0, bucketsX_ - 1);
        const int by = clampToInt((candidates_[i].y - minY) / bucketSize_, 0, bucketsY_ - 1);
        bucketOf_[i] = by * bucketsX_ + bx;
        ++bucketBegin_[static_cast<std::size_t>(bucketOf_[i]) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) bucketBegin_[b + 1] += bucketBegin_[b];
    bucketItems_.resize(candidates_.size());
    order_.assign(bucketBegin_.begin(), bucketBegin_.end() - 1);  // fill cursors
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        bucketItems_[static_cast<std::size_t>(order_[static_cast<std::size_t>(bucketOf_[i])]++)] =
            static_cast<std::int32_t>(i);
    }
}

// Returns the index of the closest unclaimed candidate, or -1 if none lies inside the match
// radius.
int FeaturePoints::nearestCandidate(float x, float y) const {
    if (bucketsX_ == 0 || !std::isfinite(x) || !std::isfinite(y)) return -1;
    const float r = matchRadius_;
    const float fx0 = std::floor((x - r - bucketOriginX_) / bucketSize_);
    const float fx1 = std::floor((x + r - bucketOriginX_) / bucketSize_);
    const float fy0 = std::floor((y - r - bucketOriginY_) / bucketSize_);
    const float fy1 = std::floor((y + r - bucketOriginY_) / bucketSize_);
    // Tested before clamping, since clamping would turn a disc outside the grid into a pointless
    // search of the edge buckets.
    if (fx1 < 0.0f || fy1 < 0.0f || fx0 > static_cast<float>(bucketsX_ - 1) ||
        fy0 > static_cast<float>(bucketsY_ - 1)) {
        return -1;
    }
    const int bx0 = clampToInt(fx0, 0, bucketsX_ - 1), bx1 = clampToInt(fx1, 0, bucketsX_ - 1);
    const int by0 = clampToInt(fy0, 0, bucketsY_ - 1), by1 = clampToInt(fy1, 0, bucketsY_ - 1);
    const float limit = r * r;
    float best = limit;
    // Buckets are visited in grid order, not by rank, so equal distances must compare indices for
    // the stronger candidate to win.
    int bestIndex = -1;
    for (int by = by0; by <= by1; ++by) {
        for (int bx = bx0; bx <= bx1; ++bx) {
            const std::size_t b = static_cast<std::size_t>(by * bucketsX_ + bx);
            for (std::int32_t k = bucketBegin_[b]; k < bucketBegin_[b + 1]; ++k) {
                const int i = bucketItems_[static_cast<std::size_t>(k)];
                const PointCandidate& c = candidates_[static_cast<std::size_t>(i)];
                if (c.claimed) continue;
                const float dx = c.x - x;
                const float dy = c.y - y;
                const float d2 = dx * dx + dy * dy;
                // Strictly inside the radius; among equals the first candidate wins.
                if (d2 < best || (d2 == best && bestIndex >= 0 && i < bestIndex)) {
                    best = d2;
                    bestIndex = i;
                }
            }
        }
    }
    return bestIndex;
}

// Matches, ages, removes and creates points in that order, then assigns boxes. A frame without
// cells or grid returns at once and does not even age the points.
void FeaturePoints::update(std::vector<TrackPoint>& points, const PointFrame& f, const std::vector<Target>& targets,
                           const VisionSettings& settings, float dt) {
    if (!f.cellData || f.gridWidth <= 0 || f.gridHeight <= 0) return;
    const float t = visionTimeStep(dt);
    const float maxScore = scoreCells(f);
    // Without any score there is nothing to match: all points count as lost, and those past 0.3 s
    // go.
    if (!(maxScore > 0.0f)) {
        candidates_.clear();
        for (TrackPoint& p : points) p.lost += t;
        points.erase(std::remove_if(points.begin(), points.end(), [](const TrackPoint& p) { return p.lost > 0.3f; }),
                     points.end());
        return;
    }
    const int wanted = std::clamp(settings.pointCount, 1, kMaxPoints);
    // A NaN spacing would pass through std::max in collectCandidates() and spoil the bin size; 0
    // gives bins of one cell.
    const float spacing = std::isfinite(settings.pointSpacing) ? settings.pointSpacing : 0.0f;
    collectCandidates(f, maxScore, spacing, wanted);

    // Converts the radius from cells to pixels: bins of 8 cells on a frame 1920 wide with 160
    // columns give 8 * 2.2 * 12 = 211.2 pixels.
    matchRadius_ = binSize_ * 2.2f * static_cast<float>(f.frameWidth) / static_cast<float>(f.gridWidth);
    buildBuckets();
    const float a = smoothingBlend(settings.smoothing, 0.85f, t);

    // Oldest points choose first; equal ages keep list order.
    order_.resize(points.size());
    // Sorting indices instead of points keeps the list itself in place while matches are handed
    // out.
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    std::sort(order_.begin(), order_.end(), [&points](int x, int y) {
        const float ax = points[static_cast<std::size_t>(x)].age;
        const float ay = points[static_cast<std::size_t>(y)].age;
        return ax > ay || (ax == ay && x < y);
    });
    for (int index : order_) {
        TrackPoint& p = points[static_cast<std::size_t>(index)];
        p.age += t;
        const int match = nearestCandidate(p.x, p.y);
        if (match < 0) {
            // An unmatched point stays where it is and can still be matched in a later step, which
            // sets lost back to 0.
            p.lost += t;
            continue;
        }
        PointCandidate& c = candidates_[static_cast<std::size_t>(match)];
        // A claimed candidate is skipped by later searches and by the births below, so two points
        // cannot merge onto one place.
        c.claimed = true;
        const float oldX = p.x;
        const float oldY = p.y;
        p.x += (c.x - p.x) * a;
        p.y += (c.y - p.y) * a;
        // Velocity follows the smoothed movement, not the raw candidate, and a near-zero step is
        // left out of the division. A move of 6 pixels in 0.02 s is 300 pixels per second, which
        // takes vx from 0 to 90.
        if (t > 0.0001f) {
            p.vx += ((p.x - oldX) / t - p.vx) * 0.3f;
            p.vy += ((p.y - oldY) / t - p.vy) * 0.3f;
        }
        p.strength += (c.strength - p.strength) * 0.2f;
        p.lost = 0.0f;
    }
    points.erase(std::remove_if(points.begin(), points.end(), [](const TrackPoint& p) { return p.lost > 0.35f; }),
                 points.end());

    // Simulated frames leave slot ids 1..M behind; a birth must not repeat one of them.
    for (const TrackPoint& p : points) {
        if (p.id > 0 && static_cast<std::uint32_t>(p.id) >= nextPointId_)
            nextPointId_ = static_cast<std::uint32_t>(p.id) + 1u;
    }
    // Candidates are in descending order of value, so the strongest free places are filled first.
    // A lowered point count only stops births; points already there remain until they are lost.
    for (const PointCandidate& c : candidates_) {
        if (points.size() >= static_cast<std::size_t>(wanted)) break;
        if (c.claimed) continue;
        TrackPoint p;
        p.id = static_cast<std::int32_t>(nextPointId_++);
        p.x = c.x;
        p.y = c.y;
        p.strength = c.strength;
        p.seed = hash01(pointSeedKey(p.id));
        p.target = -1;
        points.push_back(p);
    }
    std::sort(points.begin(), points.end(), [](const TrackPoint& x, const TrackPoint& y) { return x.id < y.id; });

    // The tag is an index into this step's target list, so it is set anew for every point. Where
    // boxes overlap, the first in the list wins, and edges count as inside.
    for (TrackPoint& p : points) {
        p.target = -1;
        for (std::size_t k = 0; k < targets.size(); ++k) {
            const Target& tg = targets[k];
            if (tg.x0 <= p.x && p.x <= tg.x1 && tg.y0 <= p.y && p.y <= tg.y1) {
                p.target = static_cast<int>(k);
                break;
            }
        }
    }
}
