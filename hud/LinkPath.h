// The polyline a link follows between two points for each link shape, and where its data pulse
// sits along it.
#pragma once
#include <cstdint>

struct LinkPath {
    static constexpr int kMaxPoints = 33;  // a curve of 32 segments
    float xy[2 * kMaxPoints];              // x, y pairs
    int count = 0;                         // 0 when the link is too short to draw
};

// shape: 0 Hanging, 1 Arc, 2 Straight, 3 Elbow (other codes draw straight). Links shorter than
// 2 pixels yield no points. Curves use trunc(L / (14 * scale)) segments, clamped to 6..32.
void buildLinkPath(float ax, float ay, float bx, float by, std::int32_t shape, float scale, LinkPath& path);

// Number of curve segments for a link of the given length.
int curveSegments(float length, float scale);

// The point at `fraction` (0..1) of the path's total length.
void pointAlongPath(const LinkPath& path, float fraction, float& x, float& y);
