/*
 * Carries target identities from one frame to the next. track() predicts each target one step
 * ahead, has pairCost() score it against the detections and accepts pairs from the cheapest up,
 * using a target or detection at most once. Matched targets are pulled toward their detection by
 * the smoothingBlend() factor, the others coast until they time out, and leftover detections
 * become new targets while there is room. The pair lists and taken flags are rebuilt in each call;
 * nextTargetId_ is the state that lasts.
 */
#include "vision/TargetTracker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/Hash01.h"

float visionTimeStep(float dt) {
    // Negated so that NaN, which fails every comparison, also ends up as 0; a plain dt <= 0 test
    // would let it through.
    if (!(dt > 0.0f)) return 0.0f;
    return dt > 0.25f ? 0.25f : dt;
}

float smoothingBlend(float smoothing, float scale, float t) {
    float base;
    if (smoothing < 0.0f) {
        base = 0.0f;
    } else if (smoothing > 1.0f) {
        base = scale;
    } else if (smoothing >= 0.0f) {
        base = scale * smoothing;
    } else {
        base = 0.0f;  // NaN
    }
    // The exponent makes smoothing independent of frame rate: base 0.46 keeps 0.46 over 1/60 s and
    // 0.2116 over 1/30 s, the same as two short steps. The 0.05 floor matters at t = 0 with base
    // 0, where pow(0, 0) would be 1 and freeze the target instead of letting it jump to its
    // detection.
    const float keep = std::pow(base, std::max(0.05f, 60.0f * t));
    return 1.0f - keep;
}

bool TargetTracker::pairCost(const Target& p, const Detection& d, float diagonal, float& cost) {
    // Boxes that are apart give negative extents; without the clamp, two of them would multiply
    // into a positive intersection.
    const float iw = std::max(0.0f, std::min(p.x1, d.x1) - std::max(p.x0, d.x0));
    const float ih = std::max(0.0f, std::min(p.y1, d.y1) - std::max(p.y0, d.y0));
    const float intersection = iw * ih;
    const float unionArea = (d.x1 - d.x0) * (d.y1 - d.y0) + (p.x1 - p.x0) * (p.y1 - p.y0) - intersection;
    // Cost is one minus intersection over union: two 100 x 100 boxes shifted by 50 along x share
    // 5000 of 15000, so the cost is about 0.67. Overlaps of 1% or less fall through to the
    // distance test, as do boxes without area, which would otherwise divide by zero.
    if (unionArea > 0.0f && intersection / unionArea > 0.01f) {
        cost = 1.0f - intersection / unionArea;
        return true;
    }
    const float dx = p.cx - d.cx;
    const float dy = p.cy - d.cy;
    float dist = std::sqrt(dx * dx + dy * dy);
    if (diagonal >= 1.0f) dist /= diagonal;
    // Starting at 1 ranks this above any overlap cost. In a 1920 x 1080 frame the diagonal is
    // about 2203 pixels, so centres 220 pixels apart cost about 1.4, and the limit of 1.8 is
    // reached near 440 pixels. cost is written even when the pair is refused.
    cost = 1.0f + 4.0f * dist;
    return cost < 1.8f;
}

void TargetTracker::track(std::vector<Target>& targets, const std::vector<Detection>& detections,
                          const VisionSettings& settings, float dt, int frameWidth, int frameHeight) {
    const float t = visionTimeStep(dt);
    const float w = static_cast<float>(std::max(frameWidth, 0));
    const float h = static_cast<float>(std::max(frameHeight, 0));
    const float diagonal = std::sqrt(w * w + h * h);
    const std::size_t targetCount = targets.size();
    const std::size_t detectionCount = detections.size();

    // Every overlapping pair (cost below 0.99) ranks before every distance-only pair (cost at
    // least 1), so the greedy walk can take the overlaps first and then sort only the distance
    // pairs whose target and detection are both still free: the same result as one full sort,
    // at a fraction of the cost when most targets overlap their detection.
    overlapPairs_.clear();
    distancePairs_.clear();
    for (std::size_t ti = 0; ti < targetCount; ++ti) {
        // Shifts a copy: only the matching sees the prediction, while smoothing and velocity start
        // from the stored box.
        Target predicted = targets[ti];
        predicted.shift(predicted.vx * t, predicted.vy * t);
        for (std::size_t di = 0; di < detectionCount; ++di) {
            float cost;
            if (!pairCost(predicted, detections[di], diagonal, cost)) continue;
            const Pair pair{cost, static_cast<int>(ti), static_cast<int>(di)};
            (cost < 1.0f ? overlapPairs_ : distancePairs_).push_back(pair);
        }
    }

    const float a = smoothingBlend(settings.smoothing, 0.92f, t);
    // Both assign() passes share these flags, so a target or detection matched by overlap is
    // closed to the distance pass.
    targetTaken_.assign(targetCount, 0);
    detectionTaken_.assign(detectionCount, 0);
    auto assign = [&](std::vector<Pair>& pairs) {
        // Ties resolve by target then detection order, so results never depend on the sort.
        std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
            if (x.cost != y.cost) return x.cost < y.cost;
            if (x.target != y.target) return x.target < y.target;
            return x.detection < y.detection;
        });
        for (const Pair& pair : pairs) {
            // If target 0 costs 0.20 with detection 0 and target 1 costs 0.25 with it, target 0
            // wins and the second pair is skipped; target 1 can still match through a later pair.
            if (targetTaken_[static_cast<std::size_t>(pair.target)] ||
                detectionTaken_[static_cast<std::size_t>(pair.detection)]) {
                continue;
            }
            targetTaken_[static_cast<std::size_t>(pair.target)] = 1;
            detectionTaken_[static_cast<std::size_t>(pair.detection)] = 1;
            Target& tg = targets[static_cast<std::size_t>(pair.target)];
            const Detection& d = detections[static_cast<std::size_t>(pair.detection)];
            // Saved before smoothing, because velocity is measured from the movement of the
            // smoothed centre, not from the raw detection.
            const float oldCx = tg.cx;
            const float oldCy = tg.cy;
            tg.x0 += (d.x0 - tg.x0) * a;
            tg.y0 += (d.y0 - tg.y0) * a;
            tg.x1 += (d.x1 - tg.x1) * a;
            tg.y1 += (d.y1 - tg.y1) * a;
            tg.cx += (d.cx - tg.cx) * a;
            tg.cy += (d.cy - tg.cy) * a;
            tg.area += (d.area - tg.area) * a;
            // Too short a step would blow up the division, so velocity then stays as it was. The
            // 0.3 weight averages over matches and damps detection jitter.
            if (t > 0.0001f) {
                tg.vx += ((tg.cx - oldCx) / t - tg.vx) * 0.3f;
                tg.vy += ((tg.cy - oldCy) / t - tg.vy) * 0.3f;
            }
            tg.age += t;
            tg.lost = 0.0f;
            tg.presence = std::min(tg.presence + 5.0f * t, 1.0f);
        }
    };
    assign(overlapPairs_);
    distancePairs_.erase(std::remove_if(distancePairs_.begin(), distancePairs_.end(),
                                        [this](const Pair& p) {
                                            return targetTaken_[static_cast<std::size_t>(p.target)] ||
                                                   detectionTaken_[static_cast<std::size_t>(p.detection)];
                                        }),
                         distancePairs_.end());
    assign(distancePairs_);

    const float lostTimeout = settings.lostTimeout;
    // The taken flags are indexed by list position, so this loop has to finish before anything is
    // erased from or added to targets.
    for (std::size_t ti = 0; ti < targetCount; ++ti) {
        if (targetTaken_[ti]) continue;
        Target& tg = targets[ti];
        // Unmatched targets coast at half their speed while it decays.
        tg.shift(0.5f * tg.vx * t, 0.5f * tg.vy * t);
        // Decays per call, not per second: after four unmatched calls about 52% of the velocity is
        // left.
        tg.vx *= 0.85f;
        tg.vy *= 0.85f;
        tg.age += t;
        tg.lost += t;
        // Fading waits for half the timeout. With 0.5 s it starts after 0.25 s, and at 4 per
        // second a full presence needs the other 0.25 s to reach 0.
        if (tg.lost > 0.5f * lostTimeout) tg.presence = std::max(tg.presence - 4.0f * t, 0.0f);
    }

    // The floor carries a target through two missed frames at 60 fps even when the timeout is 0.
    const float deleteAfter = std::max(0.05f, lostTimeout);
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [deleteAfter](const Target& tg) { return tg.lost > deleteAfter; }),
                  targets.end());

    // Limits births only: lowering the setting leaves existing targets in place and blocks new
    // ones until enough have gone.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(settings.maxTargets, kMaxTargetsMin, kMaxTargets));
    // Simulated frames leave slot ids 1..N in the list; a birth must not repeat one of them.
    for (const Target& tg : targets) {
        if (tg.id > 0 && static_cast<std::uint32_t>(tg.id) >= nextTargetId_)
            nextTargetId_ = static_cast<std::uint32_t>(tg.id) + 1u;
    }
    for (std::size_t di = 0; di < detectionCount; ++di) {
        if (detectionTaken_[di]) continue;
        if (targets.size() >= limit) break;
        const Detection& d = detections[di];
        // Velocity, age and presence start at 0, so a newborn target is predicted to stand still
        // and fades in over later frames.
        Target tg;
        tg.id = static_cast<std::int32_t>(nextTargetId_++);
        tg.x0 = d.x0;
        tg.y0 = d.y0;
        tg.x1 = d.x1;
        tg.y1 = d.y1;
        tg.cx = d.cx;
        tg.cy = d.cy;
        tg.area = d.area;
        tg.seed = hash01(static_cast<std::uint32_t>(tg.id) * 7919u + 17u);
        targets.push_back(tg);
    }
    std::sort(targets.begin(), targets.end(), [](const Target& x, const Target& y) { return x.id < y.id; });
}
