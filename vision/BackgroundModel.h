// The learned background: the per-cell median of the last nine luminance snapshots of the
// analysis grid, taken at an interval set by the learn speed. Something that stays still for
// about five intervals becomes background.
#pragma once
#include <cstdint>
#include <vector>

class BackgroundModel {
public:
    static constexpr int kSlots = 9;

    // Forgets every snapshot: the next update takes its result as the whole background.
    void reset() { sampleCount_ = 0; }

    // cellData: cellCount cells of 4 bytes (L, A, 0, C). t: frame clock in seconds.
    // Possibly takes a snapshot of the L bytes and recomputes the model.
    void update(const std::uint8_t* cellData, int cellCount, double t, float learnSpeed);

    // Seconds between snapshots for a learn speed (0.9 s at 0, 0.08 s at 1); at most 0.2 s
    // while the history is still filling.
    static float snapshotInterval(float learnSpeed, int sampleCount);

    const std::vector<std::uint8_t>& model() const { return model_; }
    int sampleCount() const { return sampleCount_; }
    // True while the model changed since the last upload.
    bool dirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }

private:
    void snapshot(const std::uint8_t* cellData, int cellCount, double t);

    std::vector<std::uint8_t> history_;  // kSlots slots of cellCount bytes
    std::vector<std::uint8_t> model_;
    int sampleCount_ = 0;
    int nextSlot_ = 0;
    double lastTime_ = -1e9;
    bool dirty_ = false;
};
