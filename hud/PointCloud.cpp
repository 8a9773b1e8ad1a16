#include "hud/PointCloud.h"

#include <algorithm>
#include <cmath>

#include "draw/Draw2D.h"
#include "hud/HudColor.h"
#include "vision/TrackPoint.h"

void drawPointLinks(Draw2D& draw, const TrackPoint* p, std::size_t count, const HudSettings& s, int width, int height) {
    if (!p) return;
    const float reach = s.pointLinkDistance * static_cast<float>(std::max(width, height));
    const float lineWidth = std::max(0.9f * s.scale, 0.7f);
    // Every pair is measured once in the worst case (400 points: about 80 000 pairs), so the range
    // test uses squared distances and the root is taken only for links that are drawn.
    const float reach2 = reach * reach;
    for (std::size_t i = 0; i < count; ++i) {
        int started = 0;
        for (std::size_t j = i + 1; j < count && started < 3; ++j) {
            const float dx = p[i].x - p[j].x;
            const float dy = p[i].y - p[j].y;
            const float d2 = dx * dx + dy * dy;
            if (!(d2 <= reach2)) continue;
            const float d = std::sqrt(d2);
            // reach is positive here unless d and reach are both 0: a link of zero length.
            const float falloff = reach > 0.0f ? d / reach : 0.0f;
            draw.line(p[i].x, p[i].y, p[j].x, p[j].y, lineWidth, rgba(s.colors.point, (1.0f - 0.6f * falloff) * 0.45f));
            ++started;
        }
    }
}

void drawPoints(Draw2D& draw, const TrackPoint* p, std::size_t count, const HudSettings& s) {
    if (!p) return;
    const float radius = s.pointSize * s.scale;
    for (std::size_t i = 0; i < count; ++i) {
        float a = std::min(4.0f * p[i].age, 1.0f);  // fades in over the first quarter second
        if (p[i].lost > 0.0f) a *= 0.5f;
        draw.disc(p[i].x, p[i].y, radius, rgba(s.colors.point, 0.95f * a), 1.0f);
        if (s.glow) draw.glow(p[i].x, p[i].y, 3.0f * radius, rgba(s.colors.point, 0.35f * a));
    }
}
