// Colour helpers shared by the HUD elements: look colours are RGB, every primitive sets its own alpha.
#pragma once
#include "draw/Draw2D.h"
#include "core/LookTable.h"

inline Draw2DColor rgba(LookRgb c, float alpha) { return {c.r, c.g, c.b, alpha}; }

// a moved toward b by t (0 keeps a, 1 gives b), per channel.
inline LookRgb mixRgb(LookRgb a, LookRgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
