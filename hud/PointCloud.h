// The feature-point cloud: faint lines from each point to its first three later neighbours in
// range, then a dot (and a glow when the look glows) per point, so dots cover the lines.
#pragma once
#include <cstddef>

#include "hud/HudSettings.h"

class Draw2D;
struct TrackPoint;

// R = "Point Link Distance" x max(width, height). Each point starts at most three links.
void drawPointLinks(Draw2D& draw, const TrackPoint* points, std::size_t count, const HudSettings& s, int width,
                    int height);
void drawPoints(Draw2D& draw, const TrackPoint* points, std::size_t count, const HudSettings& s);
