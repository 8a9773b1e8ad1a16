/*
 * Collects the targets and points drawn on each frame and turns them into JSON, box rows or
 * keyframe text. Frames are appended to flat arrays during the render, and each frame keeps only
 * offsets and counts into them. The text builders walk those ranges in frame order and change
 * nothing, so they can be run in any order and repeatedly. Saving picks a builder by format and
 * writes its result to one file, or to one file per target for keyframes.
 */
#include "tools/render/TrackFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "hud/HudOverlay.h"
#include "tools/render/FfmpegCommands.h"
#include "tools/render/FrameSink.h"
#include "vision/TrackPoint.h"

namespace render {

namespace {

using Json = nlohmann::ordered_json;

// Coordinates to a hundredth of a pixel, other figures to a thousandth: enough for any use and
// short enough to print the same on every machine. Zero is never printed as -0.
double rounded(double v, double scale) {
    if (!std::isfinite(v)) return 0.0;
    const double r = std::round(v * scale) / scale;
    return r == 0.0 ? 0.0 : r;
}
double px(float v) { return rounded(v, 100.0); }
double fig(double v) { return rounded(v, 1000.0); }

// Rounds to the nearest frame, halves away from zero: 0.5 s at 25 fps is 12.5, so 13.
long ageInFrames(float ageSeconds, Rate fps) { return std::lround(static_cast<double>(ageSeconds) * fps.value()); }

// A null v means no value was set, so the catalog default is used. Text is handled first because
// it lives in a different member from the numbers. An option value that equals none of the listed
// values falls through and is written as a number.
Json parameterValue(const ParamDesc& p, const ParamValue* v) {
    if (p.kind == ParamKind::Text) return v ? v->text : p.defaultText;
    const float value = v ? v->value : p.defaultValue;
    if (p.kind == ParamKind::Boolean) return value >= 0.5f;
    if (p.kind == ParamKind::Option)
        for (std::size_t i = 0; i < p.optionLabels.size() && i < p.optionValues.size(); ++i)
            if (p.optionValues[i] == value) return p.optionLabels[i];
    return fig(value);
}

// Ordered JSON keeps the catalog's order. If values holds several entries for one index, the last
// one wins. Events are left out, and without a catalog the result is an empty object.
Json parameters(const TrackHeader& h) {
    Json out = Json::object();
    if (!h.catalog) return out;
    for (const ParamDesc& p : *h.catalog) {
        if (p.kind == ParamKind::Event) continue;
        const ParamValue* last = nullptr;
        if (h.values)
            for (const ParamValue& v : *h.values)
                if (v.index == p.index) last = &v;
        out[p.name] = parameterValue(p, last);
    }
    return out;
}

// As keyframe text writes numbers: "25", "29.97", "83.5".
std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

}  // namespace

TrackFormat trackFormatOf(const std::string& path) {
    const std::string ext = extensionOf(path);  // lower case
    if (ext == ".json") return TrackFormat::Json;
    if (ext == ".csv") return TrackFormat::MotCsv;
    if (ext == ".txt") return TrackFormat::Keyframes;
    return TrackFormat::None;
}

// "dir/shot.txt" with id 7 gives "dir/shot_id0007.txt". Four digits is a minimum, so larger ids
// simply make longer names. The extension is put back as extensionOf returns it, in lower case.
std::string keyframeFilePath(const std::string& path, std::int32_t id) {
    const std::string ext = extensionOf(path);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_id%04d", static_cast<int>(id));
    return path.substr(0, path.size() - ext.size()) + suffix + ext;
}

// The start offsets must be read before the new entries are appended. They are indices rather than
// pointers because the arrays may move when they grow. Points are reduced to id and position.
void TrackLog::addFrame(const HudOverlay& hud) {
    Frame f;
    f.firstTarget = targets_.size();
    f.targetCount = hud.drawnTargets().size();
    targets_.insert(targets_.end(), hud.drawnTargets().begin(), hud.drawnTargets().end());
    f.firstPoint = points_.size();
    f.pointCount = hud.drawnPointCount();
    const TrackPoint* p = hud.drawnPoints();
    for (std::size_t i = 0; i < f.pointCount; ++i) points_.push_back(TrackPointXY{p[i].id, p[i].x, p[i].y});
    frames_.push_back(f);
}

void TrackLog::addFrame(const DrawnTarget* targets, std::size_t targetCount, const TrackPointXY* points,
                        std::size_t pointCount) {
    // The sizes are taken before the inserts below, so they mark where this frame's entries begin.
    frames_.push_back(Frame{targets_.size(), targetCount, points_.size(), pointCount});
    targets_.insert(targets_.end(), targets, targets + targetCount);
    points_.insert(points_.end(), points, points + pointCount);
}

// The document is joined by hand from dumped pieces, so the commas and brackets added here must
// stay in step with what dump produces.
std::string TrackLog::json(const TrackHeader& h) const {
    Json head;
    head["input"] = h.input.empty() ? Json() : Json(h.input);
    head["width"] = h.width;
    head["height"] = h.height;
    head["fps"] = {{"num", h.fps.num}, {"den", h.fps.den}, {"value", h.fps.value()}};
    head["frame_count"] = frames_.size();
    head["parameters"] = parameters(h);
    // The header pretty-printed, then one line per frame: readable, and diffs stay per frame.
    std::string out = head.dump(2);
    // Removes the closing line of the header so that "frames" can be added as its last member; the
    // brace returns at the end.
    out.erase(out.size() - 2);  // "\n}"
    out += ",\n  \"frames\": [";
    for (std::size_t n = 0; n < frames_.size(); ++n) {
        const Frame& f = frames_[n];
        Json frame;
        frame["frame"] = n;
        frame["time"] = rounded(h.fps.timeOf(static_cast<long>(n)), 1e6);
        // An explicit array makes a frame without targets print [] rather than null.
        Json targets = Json::array();
        for (std::size_t i = 0; i < f.targetCount; ++i) {
            const DrawnTarget& t = targets_[f.firstTarget + i];
            targets.push_back({{"id", t.id},
                               {"x", px(t.x0)},
                               {"y", px(t.y0)},
                               {"w", px(t.x1 - t.x0)},
                               {"h", px(t.y1 - t.y0)},
                               {"cx", px(t.cx)},
                               {"cy", px(t.cy)},
                               {"vx", px(t.vx)},
                               {"vy", px(t.vy)},
                               {"confidence", fig(t.confidence)},
                               {"class", t.classWord},
                               {"age", ageInFrames(t.age, h.fps)},
                               {"state", targetPhaseName(t.phase)},
                               {"opacity", fig(t.opacity)}});
        }
        Json points = Json::array();
        for (std::size_t i = 0; i < f.pointCount; ++i) {
            const TrackPointXY& p = points_[f.firstPoint + i];
            points.push_back({{"id", p.id}, {"x", px(p.x)}, {"y", px(p.y)}});
        }
        frame["targets"] = std::move(targets);
        frame["points"] = std::move(points);
        out += n ? ",\n    " : "\n    ";
        out += frame.dump();
    }
    // With no frames the bracket closes on the same line, giving "frames": [].
    out += frames_.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string TrackLog::motCsv() const {
    std::string out;
    char line[160];
    for (std::size_t n = 0; n < frames_.size(); ++n) {
        const Frame& f = frames_[n];
        for (std::size_t i = 0; i < f.targetCount; ++i) {
            const DrawnTarget& t = targets_[f.firstTarget + i];
            // Frame numbers start at 1 here, unlike the other formats. Values pass through px and
            // fig before printing, so "nan" and "-0.00" never appear. A frame without targets adds
            // no row.
            std::snprintf(line, sizeof line, "%ld,%d,%.2f,%.2f,%.2f,%.2f,%.3f,-1,-1,-1\n", static_cast<long>(n + 1),
                          static_cast<int>(t.id), px(t.x0), px(t.y0), px(t.x1 - t.x0), px(t.y1 - t.y0),
                          fig(t.confidence));
            out += line;
        }
    }
    return out;
}

std::vector<std::pair<std::int32_t, std::string>> TrackLog::keyframes(const TrackHeader& h) const {
    // The map gathers rows by target across all frames and yields the ids in ascending order. A
    // target has rows only for frames in which it was drawn, so its frame numbers may have gaps.
    std::map<std::int32_t, std::string> rows;
    char line[128];
    for (std::size_t n = 0; n < frames_.size(); ++n) {
        const Frame& f = frames_[n];
        for (std::size_t i = 0; i < f.targetCount; ++i) {
            const DrawnTarget& t = targets_[f.firstTarget + i];
            std::snprintf(line, sizeof line, "\t%ld\t%s\t%s\t0\t\n", static_cast<long>(n), numberText(px(t.cx)).c_str(),
                          numberText(px(t.cy)).c_str());
            rows[t.id] += line;
        }
    }
    // After Effects' clipboard text for keyframes: tab-separated, the comp's rate and size first.
    std::string head = "Adobe After Effects 8.0 Keyframe Data\n\n\tUnits Per Second\t" +
                       numberText(fig(h.fps.value())) + "\n\tSource Width\t" + std::to_string(h.width) +
                       "\n\tSource Height\t" + std::to_string(h.height) +
                       "\n\tSource Pixel Aspect Ratio\t1\n\tComp Pixel Aspect Ratio\t1\n\n"
                       "Transform\tPosition\n\tFrame\tX pixels\tY pixels\tZ pixels\t\n";
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (auto& [id, text] : rows) out.emplace_back(id, head + text + "\nEnd of Keyframe Data\n");
    return out;
}

// Names are added to written one at a time after each success. If a later keyframe file fails, the
// earlier ones are already listed and the caller can remove them. Keyframes without any target,
// and the None format, write nothing and still return true.
bool TrackLog::save(const std::string& path, TrackFormat format, const TrackHeader& header,
                    std::vector<std::string>& written, std::string& error) const {
    std::string text;
    switch (format) {
        case TrackFormat::Json:
            text = json(header);
            break;
        case TrackFormat::MotCsv:
            text = motCsv();
            break;
        case TrackFormat::Keyframes:
            for (const auto& [id, body] : keyframes(header)) {
                const std::string file = keyframeFilePath(path, id);
                if (!saveFileAtomically(file, body.data(), body.size(), error)) return false;
                written.push_back(file);
            }
            return true;
        default:
            return true;
    }
    if (!saveFileAtomically(path, text.data(), text.size(), error)) return false;
    written.push_back(path);
    return true;
}

}  // namespace render
