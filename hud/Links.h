// Network links between targets: pair selection by mode, a path per link shape, a halo when the
// look glows, and a data pulse travelling along each link.
#pragma once
#include <cstddef>
#include <vector>

#include "hud/HudSettings.h"
#include "hud/LinkPairs.h"

class Draw2D;
struct Target;

// Reused between frames so links never allocate in steady state.
struct LinkScratch {
    std::vector<LinkPair> pairs;
    LinkPairScratch selection;
};

// Appends every link of the frame. Does nothing with fewer than two targets.
void drawLinks(Draw2D& draw, const Target* targets, std::size_t count, const HudSettings& s, int width, int height,
               double time, LinkScratch& scratch);
