// The parts of the display not tied to one target: measuring grid with ruler ticks, target trails,
// crosshair on the largest target, the beat-timed scan line, the four status lines, the frame
// corner marks and the blinking record dot.
#pragma once
#include <cstddef>
#include <string>

#include "hud/HudSettings.h"

class Draw2D;
class TrailHistory;
struct Target;

// Grid cell c = H / 12 with one line through the frame centre on each axis, then ruler ticks
// every c / 4 along the top edge (long where they meet a grid line).
void drawGrid(Draw2D& draw, const HudSettings& s, int width, int height);

// Records this frame's centres, draws each trail thickening and brightening toward its head, then
// prunes vanished ids.
void drawTrails(Draw2D& draw, TrailHistory& history, const Target* targets, std::size_t count, const HudSettings& s);

// Index of the target with the largest area (first on ties); -1 for none.
int largestTarget(const Target* targets, std::size_t count);
void drawCrosshair(Draw2D& draw, const Target& target, const HudSettings& s, int width, int height, double time);

// Sweep period: four beats when bpm > 30, else 8 seconds.
double scanPeriod(float bpm);
// y of the scan line: enters 40 x scale above the frame and leaves as far below.
float scanLineY(double time, float bpm, int height, float scale);
void drawScanLine(Draw2D& draw, const HudSettings& s, int width, int height, double time, float bpm);

// The four status lines, written into the given strings (ASCII; capacity reused).
struct StatusLines {
    std::string rec;       // top left
    std::string timecode;  // top right
    std::string counts;    // bottom left
    std::string position;  // bottom right
};
void formatStatusLines(std::size_t targets, std::size_t points, float bpm, double time, StatusLines& out);

// Status text size S = max(scale, 0.75) x 15 x "Label Size"; margin m = 22 x scale.
float statusTextSize(const HudSettings& s);
float statusMargin(const HudSettings& s);

// Frame corner marks and, for the first half of every second, the record dot. Appended to a
// batch of their own, drawn last.
void drawFrameMarks(Draw2D& draw, const HudSettings& s, int width, int height, double time);
