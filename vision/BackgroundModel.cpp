/*
 * Keeps a ring of luminance snapshots of the grid and recomputes a per-cell median whenever one is
 * added. On a size change or reset, update() restarts the history; otherwise it lets
 * snapshotInterval() decide whether enough time has passed. Either way snapshot() stores the
 * bytes, rebuilds the model and marks it dirty.
 */
#include "vision/BackgroundModel.h"

#include <cstddef>

float BackgroundModel::snapshotInterval(float s, int sampleCount) {
    float interval;
    if (s < 0.0f) {
        interval = 0.9f;
    } else if (s > 1.0f) {
        interval = 0.08f;
    } else {
        interval = 0.9f - 0.82f * s;
    }
    // A new model fills within about two seconds whatever the learn speed.
    if (sampleCount < kSlots && interval > 0.2f) interval = 0.2f;
    return interval;
}

void BackgroundModel::update(const std::uint8_t* cellData, int cellCount, double t, float learnSpeed) {
    if (!cellData || cellCount <= 0) return;
    const std::size_t n = static_cast<std::size_t>(cellCount);
    // Slots are laid out by cell count, so a new count makes the old ones unusable. With a single
    // sample the median is that sample, so the model equals the current frame at once.
    if (history_.size() != n * kSlots || sampleCount_ == 0) {
        history_.assign(n * kSlots, 0);
        model_.assign(n, 0);
        sampleCount_ = 0;
        nextSlot_ = 0;
        lastTime_ = -1e9;
        snapshot(cellData, cellCount, t);
        return;
    }
    const double interval = snapshotInterval(learnSpeed, sampleCount_);
    // A clock that went backwards takes a snapshot, so the model never freezes.
    if (t - lastTime_ < interval && !(t < lastTime_)) return;
    snapshot(cellData, cellCount, t);
}

void BackgroundModel::snapshot(const std::uint8_t* cellData, int cellCount, double t) {
    const std::size_t n = static_cast<std::size_t>(cellCount);
    lastTime_ = t;
    std::uint8_t* slot = history_.data() + static_cast<std::size_t>(nextSlot_) * n;
    for (std::size_t i = 0; i < n; ++i) slot[i] = cellData[i * 4];
    // Slots fill from 0 upwards, so the first sampleCount_ slots are the valid ones; once all are
    // in use, the oldest is overwritten.
    nextSlot_ = (nextSlot_ + 1) % kSlots;
    if (sampleCount_ < kSlots) ++sampleCount_;

    const int count = sampleCount_;
    const std::uint8_t* hist = history_.data();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t v[kSlots];
        for (int k = 0; k < count; ++k) {
            const std::uint8_t x = hist[static_cast<std::size_t>(k) * n + i];
            // Insertion sort: v[0..k-1] is already ordered, and larger values shift up to make
            // room for x.
            int j = k;
            while (j > 0 && v[j - 1] > x) {
                v[j] = v[j - 1];
                --j;
            }
            v[j] = x;
        }
        // For an even count this is the upper of the two middle values.
        model_[i] = v[count / 2];
    }
    dirty_ = true;
}
