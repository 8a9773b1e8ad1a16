// What the effect tracked, handed out beside the picture: every frame's targets as the HUD drew
// them (box, centre, velocity, confidence, class word, age, fade state) and its feature points,
// collected frame by frame during a render and written once the render is kept.
//
//   .json  one document: the render's input, size, rate and parameters, then every frame
//   .csv   the MOTChallenge 2D box layout: frame,id,x,y,w,h,conf,-1,-1,-1 (frames from 1)
//   .txt   After Effects keyframe text of the target's centre, one file per target:
//          "dir/shot.txt" gives dir/shot_id0001.txt, dir/shot_id0002.txt, ...
//
// Coordinates are the output picture's pixels, origin top-left, y down.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hud/DrawnTarget.h"
#include "tools/render/MediaTime.h"
#include "tools/render/ParamCatalog.h"

class HudOverlay;

namespace render {

enum class TrackFormat { None, Json, MotCsv, Keyframes };

// By the path's extension (any case); None when it is none of the three.
TrackFormat trackFormatOf(const std::string& path);
// The keyframe file of one target for a ".txt" path.
std::string keyframeFilePath(const std::string& path, std::int32_t id);

// What the JSON document says about the render besides its frames.
struct TrackHeader {
    std::string input;  // empty: no input
    int width = 0, height = 0;
    Rate fps;
    const std::vector<ParamDesc>* catalog = nullptr;  // with `values`: the parameters used
    const std::vector<ParamValue>* values = nullptr;
};

struct TrackPointXY {
    std::int32_t id = 0;
    float x = 0, y = 0;
};

class TrackLog {
public:
    // Copies what the HUD drew on the frame just rendered. After the first frames it only
    // allocates when the log's arrays outgrow their capacity.
    void addFrame(const HudOverlay& hud);
    void addFrame(const DrawnTarget* targets, std::size_t targetCount, const TrackPointXY* points,
                  std::size_t pointCount);
    std::size_t frameCount() const { return frames_.size(); }

    // The file(s) for the format, each written under a hidden name and renamed into place; the
    // names written are added to `written`, so a caller can take them back.
    bool save(const std::string& path, TrackFormat format, const TrackHeader& header, std::vector<std::string>& written,
              std::string& error) const;

    std::string json(const TrackHeader& header) const;
    std::string motCsv() const;
    // Every target's keyframe text, by id in ascending order.
    std::vector<std::pair<std::int32_t, std::string>> keyframes(const TrackHeader& header) const;

private:
    struct Frame {
        std::size_t firstTarget = 0, targetCount = 0;
        std::size_t firstPoint = 0, pointCount = 0;
    };
    std::vector<Frame> frames_;
    std::vector<DrawnTarget> targets_;
    std::vector<TrackPointXY> points_;
};

}  // namespace render
