// One label of the current frame: where its plate goes, its text and how strongly the plate shows.
#pragma once
#include <string>

struct LabelRecord {
    float x = 0;       // left edge of the plate, pixels
    float y = 0;       // top edge of the plate
    float width = 0;   // filled in at layout
    float height = 0;  // 1.25 x label size
    std::u32string text;
    float alpha = 0;  // the target's presence (plate only; the text is always opaque)
};

// Plate position for an animated box top edge by0 and left edge bx0 with stroke s: on top of the
// box, or just inside under the top stroke when it would leave the frame.
inline void placeLabel(LabelRecord& r, float bx0, float by0, float stroke, float labelPx) {
    const float hs = 0.5f * stroke;
    r.x = bx0 - hs;
    r.height = 1.25f * labelPx;
    r.y = by0 - r.height - hs;
    if (r.y < 0.0f) r.y = by0 + stroke;
    r.width = 0;
}

// Slides a measured plate sideways so that it stays whole inside a frame of this width: a box at
// the left or right edge would otherwise cut its label off. The plate keeps its size; one wider
// than the frame starts at the left edge.
inline void keepPlateInside(LabelRecord& r, float frameWidth) {
    if (r.x + r.width > frameWidth) r.x = frameWidth - r.width;
    if (r.x < 0.0f) r.x = 0.0f;
}
