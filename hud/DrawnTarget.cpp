#include "hud/DrawnTarget.h"

#include "vision/Target.h"

TargetPhase targetPhase(const Target& t) {
    // The tracker starts fading an unmatched target only after half its lost timeout; until then
    // it keeps the presence it had, so an unmatched target below full strength is on its way out.
    if (t.lost > 0.0f) return t.presence < 1.0f ? TargetPhase::Leaving : TargetPhase::Coasting;
    return t.presence < 1.0f ? TargetPhase::Entering : TargetPhase::Tracked;
}

const char* targetPhaseName(TargetPhase phase) {
    switch (phase) {
        case TargetPhase::Entering:
            return "entering";
        case TargetPhase::Coasting:
            return "coasting";
        case TargetPhase::Leaving:
            return "leaving";
        default:
            return "tracked";
    }
}
