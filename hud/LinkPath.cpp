/*
 * Samples a link into a fixed array of points and finds positions along it by distance. Hanging
 * and Arc are quadratic Bezier curves that differ only in their control point; the other shapes
 * are one or two straight runs. pointAlongPath works on the finished polyline, so it serves every
 * shape alike.
 */
#include "hud/LinkPath.h"

#include <cmath>

#include "hud/HudSettings.h"

namespace {

void add(LinkPath& p, float x, float y) {
    p.xy[2 * p.count] = x;
    p.xy[2 * p.count + 1] = y;
    ++p.count;
}

}  // namespace

// At scale 1 a length of 280 gives 20 segments, while 50 gives 3 and is raised to 6. The cap of 32
// matters for memory: n segments write n + 1 points, and 33 fill the array.
int curveSegments(float length, float scale) {
    const float n = std::trunc(length / (14.0f * scale));
    if (!(n >= 6.0f))  // also catches NaN
        return 6;
    if (n > 32.0f) return 32;
    return static_cast<int>(n);
}

void buildLinkPath(float ax, float ay, float bx, float by, std::int32_t shape, float scale, LinkPath& path) {
    path.count = 0;
    const float dx = bx - ax;
    const float dy = by - ay;
    const float length = std::hypot(dx, dy);
    // Negated so that a NaN length also leaves the path empty.
    if (!(length >= 2.0f)) return;
    if (shape == ShapeHanging || shape == ShapeArc) {
        const float mx = 0.5f * (ax + bx);
        const float my = 0.5f * (ay + by);
        float qx, qy;
        if (shape == ShapeHanging) {
            qx = mx;
            qy = my + 0.28f * length;  // sags 0.14 L below the chord at its lowest
        } else {
            // Bow toward the top of the frame whichever way the link runs.
            const float sigma = dx >= 0.0f ? -1.0f : 1.0f;
            // The control point sits a quarter of the length off the chord's middle. From (0, 0)
            // to (100, 0) it is (50, -25), and the reversed link gets the same point.
            qx = mx + sigma * 0.25f * -dy;
            qy = my + sigma * 0.25f * dx;
        }
        const int n = curveSegments(length, scale);
        for (int i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            const float u = 1.0f - t;
            add(path, u * u * ax + 2.0f * t * u * qx + t * t * bx, u * u * ay + 2.0f * t * u * qy + t * t * by);
        }
        return;
    }
    add(path, ax, ay);
    if (shape == ShapeElbow) add(path, bx, ay);
    add(path, bx, by);
}

void pointAlongPath(const LinkPath& path, float fraction, float& x, float& y) {
    x = path.count > 0 ? path.xy[0] : 0.0f;
    y = path.count > 0 ? path.xy[1] : 0.0f;
    float total = 0.0f;
    for (int i = 1; i < path.count; ++i)
        total += std::hypot(path.xy[2 * i] - path.xy[2 * i - 2], path.xy[2 * i + 1] - path.xy[2 * i - 1]);
    const float target = fraction * total;
    float run = 0.0f;
    for (int i = 1; i < path.count; ++i) {
        const float x0 = path.xy[2 * i - 2], y0 = path.xy[2 * i - 1];
        const float x1 = path.xy[2 * i], y1 = path.xy[2 * i + 1];
        const float seg = std::hypot(x1 - x0, y1 - y0);
        // The last segment is accepted regardless, in case rounding leaves the running sum just
        // short of the target.
        if (run + seg >= target || i == path.count - 1) {
            // An elbow between level points has a segment of zero length, which must not be
            // divided by.
            const float f = seg > 0.0f ? (target - run) / seg : 0.0f;
            const float fc = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            x = x0 + (x1 - x0) * fc;
            y = y0 + (y1 - y0) * fc;
            return;
        }
        run += seg;
    }
}
