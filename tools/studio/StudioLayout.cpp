#include "tools/studio/StudioLayout.h"

#include <algorithm>

namespace studio {

namespace {

// The widths the side panels are drawn at when the window has room, and the least they keep.
constexpr float kSideWidth = 340.0f, kSideMinWidth = 270.0f;
constexpr float kParamsWidth = 390.0f, kParamsMinWidth = 290.0f;
constexpr float kTabbedMaxWidth = 390.0f;
constexpr float kLogHeight = 130.0f;

}  // namespace

StudioLayout layoutFor(float w, float h) {
    StudioLayout l;
    w = std::max(w, 1.0f);
    h = std::max(h, 1.0f);
    const float panels = w * 0.5f;  // the most the side panels may take
    float sideW = kSideWidth, paramsW = kParamsWidth;
    if (sideW + paramsW > panels) {
        const float scale = panels / (sideW + paramsW);
        sideW *= scale;
        paramsW *= scale;
    }
    l.tabbed = sideW < kSideMinWidth || paramsW < kParamsMinWidth;
    if (l.tabbed) {
        sideW = std::min(kTabbedMaxWidth, panels);
        paramsW = 0.0f;
    }
    // The log gives up height first: it never takes the picture below half the window.
    const float logH = std::min(kLogHeight, h * 0.2f);
    const float viewW = w - sideW - paramsW;
    l.side = Box{0, 0, sideW, h};
    if (!l.tabbed) l.parameters = Box{w - paramsW, 0, paramsW, h};
    l.view = Box{sideW, 0, viewW, h - logH};
    l.log = Box{sideW, h - logH, viewW, logH};
    return l;
}

std::string fitLabel(const std::string& text, float width, const std::function<float(const std::string&)>& measure) {
    if (measure(text) <= width) return text;
    static const std::string kEllipsis = "...";
    // Cut at whole UTF-8 characters only: continuation bytes, then the byte that leads them.
    std::string cut = text;
    while (!cut.empty()) {
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
        if (!cut.empty()) cut.pop_back();
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        if (!cut.empty() && measure(cut + kEllipsis) <= width) return cut + kEllipsis;
    }
    return measure(kEllipsis) <= width ? kEllipsis : std::string();
}

}  // namespace studio
