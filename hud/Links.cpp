/*
 * Selects the frame's pairs, then handles each link in turn: weigh it by presence, build its path,
 * and append halo, line and pulse in that order so the pulse lies on top. One LinkPath serves all
 * links because buildLinkPath resets its count.
 */
#include "hud/Links.h"

#include <algorithm>
#include <cmath>

#include "draw/Draw2D.h"
#include "hud/HudColor.h"
#include "hud/LinkPath.h"
#include "core/Hash01.h"
#include "vision/Target.h"

void drawLinks(Draw2D& draw, const Target* t, std::size_t count, const HudSettings& s, int width, int height,
               double time, LinkScratch& scratch) {
    if (!t || count < 2) return;
    const float diagonal = std::hypot(static_cast<float>(width), static_cast<float>(height));
    // maxDistance is a fraction of the frame diagonal: 0.25 at 1920 x 1080 reaches about 551
    // pixels.
    selectLinkPairs(t, count, s.linkMode, s.linksPerTarget, s.maxDistance * diagonal, scratch.pairs, scratch.selection);

    const float w = std::max(0.7f * s.lineWidthPx, 0.8f);
    const Draw2DColor pulse = rgba(s.colors.accent, 0.95f);
    LinkPath path;
    for (const LinkPair& pair : scratch.pairs) {
        const Target& a = t[pair.a];
        const Target& b = t[pair.b];
        // The weaker end decides, so a link fades together with whichever target is fading.
        const float presence = std::min(a.presence, b.presence);
        if (!(presence > 0.01f)) continue;
        const float alpha = s.linkAlpha * s.linkOpacity * presence;
        const Draw2DColor color = rgba(s.colors.link, alpha);
        // Each link's pulse starts at its own place and runs the link once every 1 / 0.35 s.
        const double phase =
            hash01(static_cast<std::uint32_t>(a.id) * 31u + static_cast<std::uint32_t>(b.id)) + time * 0.35;

        // Hanging links run between the middles of the top edges, the other shapes between
        // centres.
        if (s.linkShape == ShapeHanging)
            buildLinkPath(0.5f * (a.x0 + a.x1), a.y0, 0.5f * (b.x0 + b.x1), b.y0, s.linkShape, s.scale, path);
        else
            buildLinkPath(a.cx, a.cy, b.cx, b.cy, s.linkShape, s.scale, path);
        // A link too short for a path gets no pulse either.
        if (path.count < 2) continue;

        if (s.glow) {
            const Draw2DColor halo = rgba(s.colors.link, alpha * 0.18f);
            for (int i = 1; i < path.count; ++i)
                draw.softLine(path.xy[2 * i - 2], path.xy[2 * i - 1], path.xy[2 * i], path.xy[2 * i + 1], 5.0f * w,
                              halo);
        }
        draw.polyline(path.xy, path.count, w, color);

        if (s.dataPulses) {
            float px, py;
            // Only the fractional part counts, so 1.6 sits at 60 % of the path. The whole part is
            // removed in double, before the cast to float could cost precision at large times.
            pointAlongPath(path, static_cast<float>(phase - std::floor(phase)), px, py);
            draw.disc(px, py, 2.2f * s.scale, pulse, 1.0f);
            if (s.glow) draw.glow(px, py, 7.0f * s.scale, rgba(s.colors.accent, 0.95f * 0.6f));
        }
    }
}
