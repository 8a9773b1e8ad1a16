// CPU cost of one vision result (background, mask, blobs, tracker, feature points) on the two
// grid sizes a 16:9 and a square input give, over target and point counts; plus the labelling
// step alone, against OpenCV's connectedComponentsWithStats when OpenCV is available.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vision/ComponentLabeller.h"
#include "vision/DetectionChain.h"
#include "core/Hash01.h"

#if defined(SENTRYLUME_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// A textured dark picture with `targets` bright textured rectangles laid out on a regular
// layout, shifted right by `shift` cells (alternating frames make the tracker and points work).
std::vector<std::uint8_t> makeScene(int gw, int gh, int targets, int shift) {
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(gw * gh * 4));
    int cols = 1;
    while (cols * cols < targets) ++cols;
    const int rows = (targets + cols - 1) / cols;
    const int slotW = gw / cols, slotH = gh / rows;
    for (int r = 0; r < gh; ++r)
        for (int c = 0; c < gw; ++c) {
            const std::uint32_t i = static_cast<std::uint32_t>(r * gw + c);
            int L = 20 + static_cast<int>(hash01(i * 13u + 5u) * 30.0f);
            const int slot = (r / slotH) * cols + (c - shift) / slotW;
            const int sc = (c - shift) % slotW, sr = r % slotH;
            if (c >= shift && slot < targets && r / slotH < rows && sc >= slotW / 5 && sc < slotW * 4 / 5 &&
                sr >= slotH / 5 && sr < slotH * 4 / 5) {
                L = 180 + static_cast<int>(hash01(i * 7u + 1u) * 70.0f);
            }
            std::uint8_t* p = &cells[i * 4];
            p[0] = static_cast<std::uint8_t>(L);
            p[1] = 255;
            p[2] = 0;
            p[3] = 0;
        }
    return cells;
}

void BM_VisionResultCpu(benchmark::State& state) {
    const int gw = 160, gh = static_cast<int>(state.range(0));
    const int targetCount = static_cast<int>(state.range(1));
    const int pointCount = static_cast<int>(state.range(2));
    const std::vector<std::uint8_t> frames[2] = {makeScene(gw, gh, targetCount, 0), makeScene(gw, gh, targetCount, 1)};

    VisionSettings s;
    s.detectMode = kDetectBright;  // a fixed rule, so the target count is the scene's
    s.threshold = 0.45f;
    s.minArea = 0.0005f;
    s.maxTargets = 48;
    s.pointCount = pointCount;
    s.pointSpacing = 0.5f / std::sqrt(static_cast<float>(pointCount));
    DetectionChain chain;
    std::vector<Target> targets;
    std::vector<TrackPoint> points;
    AnalysisResult result;
    result.gridWidth = gw;
    result.gridHeight = gh;
    result.frameWidth = 1920;
    result.frameHeight = gh * 12;
    double time = 0.0;
    const float dt = 1.0f / 60.0f;
    int frame = 0;
    // Warm up: lists and buffers reach their steady size.
    for (int i = 0; i < 60; ++i, ++frame, time += dt) {
        result.cellData = frames[frame & 1].data();
        chain.run(result, time, dt, s, targets, points);
    }
    for (auto _ : state) {
        result.cellData = frames[frame & 1].data();
        chain.run(result, time, dt, s, targets, points);
        benchmark::DoNotOptimize(targets.data());
        ++frame;
        time += dt;
    }
    state.counters["targets"] = static_cast<double>(targets.size());
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_VisionResultCpu)
    ->ArgNames({"gh", "targets", "points"})
    ->ArgsProduct({{90, 160}, {1, 16, 48}, {120, 400}})
    ->Unit(benchmark::kMicrosecond);

// Masks for the labelling comparison: the 48-blob scene, and salt noise (many tiny components).
std::vector<std::uint8_t> labelMask(int kind) {
    const int n = 160 * 160;
    std::vector<std::uint8_t> m(static_cast<std::size_t>(n));
    if (kind == 0) {
        const std::vector<std::uint8_t> scene = makeScene(160, 160, 48, 0);
        for (int i = 0; i < n; ++i)
            m[static_cast<std::size_t>(i)] = scene[static_cast<std::size_t>(i * 4)] > 128 ? 255 : 0;
    } else {
        for (int i = 0; i < n; ++i)
            m[static_cast<std::size_t>(i)] = hash01(static_cast<std::uint32_t>(i) * 3u + 11u) < 0.4f ? 255 : 0;
    }
    return m;
}

void BM_Labelling(benchmark::State& state) {
    const std::vector<std::uint8_t> mask = labelMask(static_cast<int>(state.range(0)));
    ComponentLabeller labeller;
    int count = 0;
    for (auto _ : state) {
        count = labeller.label(mask.data(), 160, 160);
        benchmark::DoNotOptimize(labeller.components().data());
    }
    state.counters["components"] = count;
}
BENCHMARK(BM_Labelling)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#if defined(SENTRYLUME_HAVE_OPENCV)
void BM_LabellingOpenCV(benchmark::State& state) {
    cv::setNumThreads(1);
    std::vector<std::uint8_t> mask = labelMask(static_cast<int>(state.range(0)));
    const cv::Mat image(160, 160, CV_8U, mask.data());
    cv::Mat labels, stats, centroids;
    int count = 0;
    for (auto _ : state) {
        count = cv::connectedComponentsWithStats(image, labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(stats.data);
    }
    state.counters["components"] = count - 1;  // OpenCV counts the background as label 0
}
BENCHMARK(BM_LabellingOpenCV)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
