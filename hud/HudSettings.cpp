/*
 * Picks the HUD's six colours from the look or from two custom colours.
 */
#include "hud/HudSettings.h"

HudColors effectiveColors(const LookPreset& look, bool custom, LookRgb main, LookRgb accent) {
    if (!custom)
        return {look.hudColor,       look.linkColor,      look.pointColor,
                look.labelBackColor, look.labelTextColor, look.accentColor};
    // Pale accents get black text: yellow (1, 1, 0) has luma 0.93.
    const float luma = 0.2126f * accent.r + 0.7152f * accent.g + 0.0722f * accent.b;
    const LookRgb text = luma > 0.55f ? LookRgb{0, 0, 0} : LookRgb{1, 1, 1};
    return {main, main, main, accent, text, accent};
}
