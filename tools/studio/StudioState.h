// What the studio's panels show: plain data, changed by the actions (StudioActions) and by the
// app loop, read by the panels. Nothing here owns a thread, a window or a GL object.
#pragma once
#include <deque>
#include <string>

#include "tools/studio/BeatClock.h"
#include "tools/studio/EffectThread.h"
#include "tools/studio/FramePump.h"
#include "tools/studio/PlayClock.h"
#include "tools/studio/control/ControlMap.h"

namespace studio {

struct SizeChoice {
    const char* label;
    int width, height;  // 0: the source's size
};
inline constexpr SizeChoice kSizes[] = {
    {"Source size", 0, 0}, {"1920x1080", 1920, 1080}, {"1280x720", 1280, 720}, {"960x540", 960, 540},
    {"768x576", 768, 576}, {"640x360", 640, 360},     {"320x240", 320, 240},
};
inline constexpr int kSizeCount = static_cast<int>(sizeof kSizes / sizeof kSizes[0]);
// Without a source and without a chosen size the effect draws at this size.
inline constexpr int kNoSourceWidth = 1280, kNoSourceHeight = 720;
inline constexpr std::size_t kMaxLogLines = 500;
// How the tempo is shown: two decimals, enough to type back a tapped tempo.
inline constexpr const char* kBpmFormat = "%.2f";

// What a message is about. A success clears an error about the same thing from over the picture.
enum class Topic { Effect, Source, Preset, Picture, Render, Control, Output };  // Output: projector, recording

// The open source as the panels show it (the pump itself lives in the actions).
struct SourceStatus {
    bool open = false;
    SourceKind kind = SourceKind::None;
    std::string path;
    int width = 0, height = 0;
    double fps = 0.0;
    long frameCount = 0;
};

struct StudioState {
    double now = 0.0;  // the loop's clock at the start of this frame (seconds)

    // Effect
    std::string pluginError;  // why no effect is loaded
    std::string glRenderer;
    bool needInstance = true;  // the effect instance must be (re)made before the next frame

    // Source
    SourceStatus source;
    SourceKind sourceChoice = SourceKind::VideoFile;
    std::string sourceField;
    long frameIndex = -1;
    PlayClock clock;  // which frame of a file or folder is due, on the wall clock
    double folderFps = FramePump::kImageFolderFps;
    int scrubFrame = 0;
    std::string sourceError;
    bool simulated = false;  // "Detect" was switched to "Simulated" for want of a source
    std::string previousDetect;

    // Beat
    BeatClock beat;

    // View
    int sizeChoice = 0;
    int fitView = 1;  // 1: fit to the window, 0: one output pixel per screen pixel
    bool checkerboard = true;
    bool fullscreen = false;

    // Controllers: the mappings (saved with presets) and what the MIDI and OSC inputs said.
    control::ControlMap controls;
    std::string oscStatus = "OSC: off";
    std::string midiStatus = "MIDI: off";

    // Presets and render
    std::string presetField = "studio-preset.json";
    std::string renderField = "studio-render.mp4";
    std::string tracksField;  // "Render…" also writes the tracking data here when set
    int shotNumber = 0;

    // Projector and recording
    int projectorChoice = 0;  // monitor, 0-based
    int projectorOpen = -1;   // the monitor it is open on
    std::string recordField = "studio-record.mp4";
    bool recording = false;
    long recordedFrames = 0;

    // Messages: the log, and the latest message shown over the picture.
    std::deque<std::string> log;
    std::string banner;
    bool bannerIsError = false;
    Topic bannerTopic = Topic::Effect;

    // Requests the window carries out (the actions have no window).
    bool wantFullscreenToggle = false;
    bool wantProjectorToggle = false;
    bool wantRecordToggle = false;
    bool wantClose = false;
    bool askingToClose = false;  // a render is running: keep rendering, or cancel and quit?
    // A text field keeps the keyboard after Enter; until it has it again, keys are still its.
    bool textFieldKeepsKeys = false;

    // Rates over half a second: the window's frames, source frames handed to the effect; and the
    // effect's own account of its frames.
    double statsStart = 0.0;
    int statsFrames = 0, statsSourceFrames = 0;
    double fps = 0.0, sourceFps = 0.0;
    EffectThread::Stats effect;
    long windowFrames = 0, sourceFrames = 0;
    double firstFrameAt = -1.0;  // when the first output was shown
    long firstFrameEffect = 0;   // the effect's frame count then
};

}  // namespace studio
