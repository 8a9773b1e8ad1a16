// The heads-up display drawn over the re-rendered picture each frame: boxes, labels, links,
// points, grid, trails, crosshair, scan line, status text and frame marks.
//
// Recording is a CPU step over plain data: it reads its resolved HudSettings, appends
// primitives to the frame's Draw2D list and glyph quads to two lists, and returns one ordered
// frame record (HudFrameRecord.h): the main batch, the label text, then (with HUD text on) the
// status text and a second small batch of frame marks. submitHud (HudSubmit.h) draws it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "text/TextLayout.h"
#include "text/TextStyle.h"
#include "hud/DrawnTarget.h"
#include "hud/HudChrome.h"
#include "hud/HudFrameInput.h"
#include "hud/HudFrameRecord.h"
#include "hud/HudSettings.h"
#include "hud/LabelRecord.h"
#include "hud/Links.h"
#include "hud/TrailHistory.h"

class TextAtlas;

// The two text looks of the HUD: opaque label text in labelTextColor, and status text in hudColor
// with a hard drop shadow (and a glow when the look glows).
TextStyle labelTextStyle(const HudSettings& s);
TextStyle statusTextStyle(const HudSettings& s);

class HudOverlay {
public:
    // Records the whole HUD for the frame into `draw` (begun anew) and the HUD's own glyph lists.
    // Labels are laid out in the atlas's regular face, status text in its bold face; a null atlas
    // skips layout (no quads; plates sized by their margins only). The record points into `draw`
    // and this HUD, and is valid until either records again. No step when "Overlay Opacity" is
    // 0.001 or less.
    const HudFrameRecord& record(const HudSettings& settings, const HudFrame& frame, Draw2D& draw, TextAtlas* atlas);

    // The CPU steps of record, in order; tests and benchmarks call them directly.
    // The main batch: begins `draw`, appends grid, links, trails, points, boxes, crosshair, scan
    // line and label plates, and fills the label quads. Returns false, recording nothing (and
    // leaving the trails untouched), when "Overlay Opacity" is 0.001 or less.
    bool recordMain(const HudSettings& settings, const HudFrame& frame, Draw2D& draw, TextAtlas* atlas);
    // The four status lines as glyph quads (HUD text on only); uses the settings of recordMain.
    void recordStatusText(const HudFrame& frame, TextAtlas* atlas);
    // Appends the frame corner marks and the record dot after what `draw` holds.
    void recordFrameMarks(const HudFrame& frame, Draw2D& draw);

    const HudSettings& settings() const { return settings_; }
    const std::vector<GlyphQuad>& labelQuads() const { return labelQuads_; }
    const std::vector<GlyphQuad>& hudQuads() const { return hudQuads_; }
    std::size_t labelCount() const { return labelCount_; }
    const LabelRecord& label(std::size_t i) const { return labels_[i]; }
    const TrailHistory& trails() const { return trailHistory_; }
    // The targets whose box or label the last frame drew, in drawing order, and the feature
    // points it drew as dots (the frame's own list: valid until the vision runs again). Empty
    // when the overlay was off.
    const std::vector<DrawnTarget>& drawnTargets() const { return drawnTargets_; }
    const TrackPoint* drawnPoints() const { return drawnPoints_; }
    std::size_t drawnPointCount() const { return drawnPointCount_; }
    const StatusLines& statusLines() const { return status_; }
    // Label size g and status text size S of the last frame, pixels per em.
    float labelPx() const { return labelPx_; }
    float statusPx() const { return statusPx_; }

private:
    void recordTargets(const HudFrame& frame, Draw2D& draw);
    void layoutLabels(Draw2D& draw, TextAtlas* atlas, float frameWidth);
    // Lays out one status line in the bold face at (x, y), or right-aligned to rightEdge.
    void appendStatusLine(TextAtlas& atlas, const std::u32string& line, float x, float y, bool rightAlign,
                          float rightEdge);

    HudSettings settings_;
    HudFrameRecord record_;
    TrailHistory trailHistory_;
    std::vector<GlyphQuad> labelQuads_;
    std::vector<GlyphQuad> hudQuads_;
    // Records are reused frame to frame so their strings keep their capacity; labelCount_ says
    // how many are live this frame.
    std::vector<LabelRecord> labels_;
    std::size_t labelCount_ = 0;
    std::vector<DrawnTarget> drawnTargets_;  // reused frame to frame
    const TrackPoint* drawnPoints_ = nullptr;
    std::size_t drawnPointCount_ = 0;
    LinkScratch linkScratch_;
    StatusLines status_;
    std::u32string lineText_;
    TextLayout layout_;  // scratch layout reused by every string
    float labelPx_ = 13.0f;
    float statusPx_ = 15.0f;
};
