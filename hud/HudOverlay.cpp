/*
 * Builds the HUD for one frame as data: shapes go into the caller's Draw2D, glyph quads into two
 * lists held here, and record() ties them together as ordered steps. recordMain must run first,
 * because it copies the settings and computes the text sizes that the later steps read. Within it,
 * recordTargets fills the label records and layoutLabels then sizes and places them once their
 * text is measured. The vectors and the scratch layout are reused between frames, so what the
 * accessors return changes with the next recording.
 */
#include "hud/HudOverlay.h"

#include <algorithm>
#include <cmath>

#include "draw/Draw2D.h"
#include "text/TextAtlas.h"
#include "hud/HudColor.h"
#include "hud/LabelText.h"
#include "hud/PointCloud.h"
#include "hud/TargetBoxes.h"
#include "vision/Target.h"
#include "vision/TrackPoint.h"

namespace {

// Every HUD string is laid out with a little letter spacing on single lines.
constexpr float kTracking = 0.02f;
constexpr float kLineSpacing = 1.0f;
const std::vector<std::u32string> kNoWords;

void assignAscii(std::u32string& out, const std::string& ascii) {
    out.clear();
    // Where char is signed, a byte above 127 would otherwise widen to a huge code point.
    for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
}

}  // namespace

TextStyle labelTextStyle(const HudSettings& s) {
    // Fully opaque text: only the plate fades with the target.
    TextStyle style;
    style.fill = {s.colors.labelText.r, s.colors.labelText.g, s.colors.labelText.b, 1.0f};
    // Both fills are the same colour, so the gradient range below leaves the text flat.
    style.fill2 = style.fill;
    style.gradient[0] = 0.0f;
    style.gradient[1] = 1.0f;
    return style;
}

TextStyle statusTextStyle(const HudSettings& s) {
    TextStyle style;
    style.fill = {s.colors.hud.r, s.colors.hud.g, s.colors.hud.b, 1.0f};
    style.fill2 = style.fill;
    // A hard drop shadow one HUD pixel down and right keeps the text legible over bright video.
    style.shadowColor = {0.0f, 0.0f, 0.0f, 0.5f};
    style.shadowOffset[0] = s.scale;
    style.shadowOffset[1] = s.scale;
    if (s.glow) {
        style.glowColor = {s.colors.hud.r, s.colors.hud.g, s.colors.hud.b, 0.35f};
        style.glowWidth = 0.12f;
    }
    style.gradient[0] = 0.0f;
    style.gradient[1] = 1.0f;
    return style;
}

bool HudOverlay::recordMain(const HudSettings& settings, const HudFrame& frame, Draw2D& draw, TextAtlas* atlas) {
    // Last frame's results are dropped before the opacity test, so the accessors report nothing
    // drawn when the overlay is off.
    labelQuads_.clear();
    hudQuads_.clear();
    labelCount_ = 0;
    drawnTargets_.clear();
    drawnPoints_ = nullptr;
    drawnPointCount_ = 0;
    // The copy is what the later steps read. It copies the labelWords pointer, not the words, so
    // the word list must outlive the recording.
    settings_ = settings;
    // Written as a negated comparison so that a NaN opacity also counts as off.
    if (!(settings_.opacity > 0.001f)) return false;

    const HudSettings& s = settings_;
    const int W = frame.width;
    const int H = frame.height;
    const Target* targets = frame.targets;
    // A null list counts as empty whatever its count says.
    const std::size_t nTargets = targets ? frame.targetCount : 0;
    const TrackPoint* points = frame.points;
    const std::size_t nPoints = points ? frame.pointCount : 0;
    labelPx_ = s.labelSize * 13.0f * std::max(s.scale, 0.75f);
    statusPx_ = statusTextSize(s);

    draw.begin(W, H);
    if (s.grid) drawGrid(draw, s, W, H);
    if (s.links && nTargets >= 2) drawLinks(draw, targets, nTargets, s, W, H, frame.time, linkScratch_);
    // Switching trails off forgets the history, so switching them on again does not join old
    // positions to new ones.
    if (s.trails)
        drawTrails(draw, trailHistory_, targets, nTargets, s);
    else
        trailHistory_.clear();
    if ((s.points || s.pointLinks) && nPoints > 0) {
        if (s.pointLinks) drawPointLinks(draw, points, nPoints, s, W, H);
        if (s.points) {
            drawPoints(draw, points, nPoints, s);
            drawnPoints_ = points;
            drawnPointCount_ = nPoints;
        }
    }
    // Labels need the animated box even when boxes are off. With both off, drawnTargets_ stays
    // empty.
    if (s.boxes || s.labels) recordTargets(frame, draw);
    // The count test guarantees that largestTarget does not return -1 here.
    if (s.crosshair && nTargets > 0)
        drawCrosshair(draw, targets[largestTarget(targets, nTargets)], s, W, H, frame.time);
    if (s.scanLine) drawScanLine(draw, s, W, H, frame.time, frame.bpm);
    // Plates are added last so that they cover the other shapes of the main batch.
    layoutLabels(draw, atlas, static_cast<float>(frame.width));
    return true;
}

void HudOverlay::recordTargets(const HudFrame& frame, Draw2D& draw) {
    const HudSettings& s = settings_;
    const BeatClock clock{frame.beatPhase, beatCounter(frame.beatCount), frame.beatMoving};
    const std::size_t count = frame.targets ? frame.targetCount : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Target& t = frame.targets[i];
        // Targets that are almost invisible, or whose presence is NaN, are skipped, so
        // drawnTargets_ can be shorter than the frame's list and its indices need not match.
        if (!(t.presence > 0.01f)) continue;
        // Computed once, so the drawn box, the exported box and the label position agree.
        const AnimatedBox box = animateBox(t, s, clock);
        if (s.boxes) drawTargetBox(draw, t, box, s, frame.time);
        const float confidence = labelConfidence(t, frame.time);
        drawnTargets_.push_back(DrawnTarget{t.id, box.x0, box.y0, box.x1, box.y1, t.cx, t.cy, t.vx, t.vy, confidence,
                                            targetClass(t), t.age, targetPhase(t), t.presence});
        if (!s.labels) continue;
        // labels_ only grows; labelCount_ marks the live part. A reused record still holds old
        // values, so its text, position and alpha are rewritten here and its width in
        // layoutLabels. Growing comes before taking the reference, which a reallocation would
        // invalidate.
        if (labelCount_ == labels_.size()) labels_.emplace_back();
        LabelRecord& r = labels_[labelCount_++];
        formatLabel(t, s.labelMode, frame.time, s.labelWords ? *s.labelWords : kNoWords, r.text);
        placeLabel(r, box.x0, box.y0, box.stroke, labelPx_);
        r.alpha = t.presence;
    }
}

void HudOverlay::layoutLabels(Draw2D& draw, TextAtlas* atlas, float frameWidth) {
    const float g = labelPx_;
    for (std::size_t i = 0; i < labelCount_; ++i) {
        LabelRecord& r = labels_[i];
        float tw = 0.0f;
        float th = 0.0f;
        // Marks where this label's quads begin, so the shift below leaves earlier labels in place.
        const std::size_t first = labelQuads_.size();
        if (atlas) {
            layoutText(*atlas, atlas->regularFace, r.text, g, kTracking, kLineSpacing, layout_);
            tw = layout_.width;
            th = layout_.height;
            labelQuads_.insert(labelQuads_.end(), layout_.quads.begin(), layout_.quads.end());
        }
        // A margin of 0.35 g on each side: at g = 13, text 60 pixels wide gets a plate of 69.1.
        // Without an atlas only the margins remain.
        r.width = tw + 0.7f * g;
        // This has to come before the quads are shifted, because it can move the plate and the
        // text must follow.
        keepPlateInside(r, frameWidth);
        // Left margin 0.35 g; the text centred vertically on the plate.
        if (atlas) offsetQuads(labelQuads_, first, r.x + 0.35f * g, r.y + (r.height - th) / 2.0f);
        draw.fillRect(r.x, r.y, r.x + r.width, r.y + r.height, rgba(settings_.colors.labelBack, 0.92f * r.alpha));
    }
}

void HudOverlay::appendStatusLine(TextAtlas& atlas, const std::u32string& line, float x, float y, bool rightAlign,
                                  float rightEdge) {
    layoutText(atlas, atlas.boldFace, line, statusPx_, kTracking, kLineSpacing, layout_);
    // The line's width is known only after layout, so a right-aligned line ignores the x passed
    // in.
    if (rightAlign) x = rightEdge - layout_.width;
    const std::size_t first = hudQuads_.size();
    hudQuads_.insert(hudQuads_.end(), layout_.quads.begin(), layout_.quads.end());
    offsetQuads(hudQuads_, first, x, y);
}

void HudOverlay::recordStatusText(const HudFrame& frame, TextAtlas* atlas) {
    // Cleared here as well as in recordMain, so calling this step again on its own does not double
    // the text.
    hudQuads_.clear();
    const float S = statusPx_;
    const float m = statusMargin(settings_);
    const float W = static_cast<float>(frame.width);
    const float H = static_cast<float>(frame.height);
    const std::size_t nTargets = frame.targets ? frame.targetCount : 0;
    const std::size_t nPoints = frame.points ? frame.pointCount : 0;
    // Formatted before the atlas check, so statusLines() is up to date even when no glyphs can be
    // laid out.
    formatStatusLines(nTargets, nPoints, frame.bpm, frame.time, status_);
    if (!atlas) return;
    // Top of the lower lines: with height 1080, m = 22 and S = 15 this is 1038.5.
    const float bottom = H - m - 1.3f * S;
    assignAscii(lineText_, status_.rec);
    // The 0.9 S indent leaves room for the record dot.
    appendStatusLine(*atlas, lineText_, m + 0.9f * S, m, false, 0.0f);
    assignAscii(lineText_, status_.timecode);
    appendStatusLine(*atlas, lineText_, 0.0f, m, true, W - m);
    assignAscii(lineText_, status_.counts);
    appendStatusLine(*atlas, lineText_, m, bottom, false, 0.0f);
    assignAscii(lineText_, status_.position);
    appendStatusLine(*atlas, lineText_, 0.0f, bottom, true, W - m);
}

void HudOverlay::recordFrameMarks(const HudFrame& frame, Draw2D& draw) {
    drawFrameMarks(draw, settings_, frame.width, frame.height, frame.time);
}

const HudFrameRecord& HudOverlay::record(const HudSettings& settings, const HudFrame& frame, Draw2D& draw,
                                         TextAtlas* atlas) {
    HudFrameRecord& r = record_;
    r.stepCount = 0;
    // On this path only stepCount is reset; the record's other fields keep their earlier values,
    // so readers must check stepCount first.
    if (!recordMain(settings, frame, draw, atlas)) return r;
    const HudSettings& s = settings_;
    r.width = frame.width;
    r.height = frame.height;
    r.opacity = s.opacity;
    r.shapes = &draw;
    r.labels = HudTextRun{&labelQuads_, labelPx_, labelTextStyle(s)};
    // Closing the batch here keeps the frame marks out of it; they form a second batch, drawn
    // after both texts.
    r.add(HudLayer::Shapes, draw.endBatch());
    if (!labelQuads_.empty()) r.add(HudLayer::LabelText);
    // Without HUD text there are no frame marks either, and r.status is left as it was, with no
    // step using it.
    if (!s.hudText) return r;
    recordStatusText(frame, atlas);
    r.status = HudTextRun{&hudQuads_, statusPx_, statusTextStyle(s)};
    if (!hudQuads_.empty()) r.add(HudLayer::StatusText);
    recordFrameMarks(frame, draw);
    r.add(HudLayer::Shapes, draw.endBatch());
    return r;
}
