// Where the studio's windows go for a given window size, and how a label is shortened to fit its
// column. Plain arithmetic, so every window size can be checked without a window.
#pragma once
#include <functional>
#include <string>

namespace studio {

struct Box {
    float x = 0, y = 0, width = 0, height = 0;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
};

struct StudioLayout {
    // Tabbed: one side panel holds the studio controls and the parameters as two tabs, for
    // windows too narrow for both side by side (then `parameters` is empty).
    bool tabbed = false;
    Box side, parameters, view, log;
};

// The picture keeps at least half the window's width and height; the side panels share the rest,
// shrinking with the window down to a width they stay usable at, then fold into one tabbed panel.
StudioLayout layoutFor(float windowWidth, float windowHeight);

// `text` as it fits in `width`: whole, or cut with "..." at the end; `measure` gives a text's width.
std::string fitLabel(const std::string& text, float width, const std::function<float(const std::string&)>& measure);

}  // namespace studio
