/*
 * Gathers one frame's widget rectangles and state values as tab-separated lines, and endFrame
 * writes them out only when they changed.
 */
#include "tools/studio/UiProbe.h"

#include <cstdio>
#include <fstream>

#include <imgui.h>

namespace studio {

void UiProbe::lastItem(const std::string& id) {
    if (!enabled()) return;
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    rect(id, a.x, a.y, b.x, b.y);
}

void UiProbe::rect(const std::string& id, float x0, float y0, float x1, float y1) {
    if (!enabled()) return;
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d", static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                  static_cast<int>(y1));
    entries_["item " + id] = text;
}

void UiProbe::state(const std::string& key, const std::string& value) {
    if (!enabled()) return;
    // Tabs and newlines separate fields and entries in the file, so a value must not contain them.
    std::string flat = value;
    for (char& c : flat)
        if (c == '\n' || c == '\t') c = ' ';
    entries_["state " + key] = flat;
}

void UiProbe::endFrame() {
    if (!enabled()) return;
    std::string text;
    // The map's sorted order makes equal frames give equal text, whatever order the widgets were
    // drawn in.
    for (const auto& e : entries_) text += e.first + "\t" + e.second + "\n";
    entries_.clear();
    if (text == written_) return;
    const std::string temp = path_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return;
    }
    // Remembered only after a successful rename, so a failed write is tried again next frame.
    if (std::rename(temp.c_str(), path_.c_str()) == 0) written_ = text;
}

}  // namespace studio
