// Everything the studio does in answer to the user, without a window: open a source, pick a look,
// load and save presets, tap the tempo, turn a key into an action, start a render. The panels and
// the key handler call these; tests drive them directly with a StudioState they can inspect.
// The effect is reached through EffectPort, so the actions need no GL context of their own.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tools/render/RgbaImage.h"
#include "tools/studio/FramePump.h"
#include "tools/studio/ParamModel.h"
#include "tools/studio/RenderTask.h"
#include "tools/studio/StudioOptions.h"
#include "tools/studio/StudioState.h"

namespace studio {

// The live effect as the actions use it.
class EffectPort {
public:
    virtual ~EffectPort() = default;
    virtual bool loaded() const = 0;
    virtual bool hasInstance() const = 0;
    virtual ParamModel& model() = 0;
    // The loaded module's path ("Render…" renders it).
    virtual std::string modulePath() const = 0;
    virtual void send(const std::vector<ParamValue>& changes) = 0;
    // The source's newest frame, bottom-up, premultiplied (given away: it may go to another thread).
    virtual void uploadInput(render::RgbaImage frame) = 0;
    virtual void dropInput() = 0;
    // The last output frame, top-down with straight alpha; false when there is none.
    virtual bool readOutput(render::RgbaImage& image) = 0;
};

// A key press. Printable keys are named by their upper-case character (' ', '1', 'F'), as GLFW
// numbers them; the others by the constants below. time: when it was pressed, on the loop's clock.
struct KeyPress {
    int key = 0;
    bool ctrl = false;
    double time = 0.0;
};
using control::kKeyEscape;

class StudioActions {
public:
    StudioActions(StudioState& state, EffectPort& effect, const StudioOptions& options);
    ~StudioActions();
    StudioActions(const StudioActions&) = delete;
    StudioActions& operator=(const StudioActions&) = delete;

    StudioState& state() { return state_; }
    const FramePump& source() const { return *pump_; }
    const RenderTask& render() const { return render_; }

    // A line in the log; the latest message also shows over the picture, except that an error
    // stays there until it is closed, another error comes or the same kind of action succeeds.
    void message(Topic topic, const std::string& text, bool isError);
    void logEffectLines(const std::vector<std::string>& lines);
    void clearBanner();

    // Sources. A source that cannot be opened leaves the current one playing.
    void openPath(const std::string& path);
    void openSource(const SourceRequest& request);
    // The source panel's Open button (or Enter in its path field): the chosen kind and typed path.
    void openFromPanel();
    // The source panel's path field was edited.
    void sourcePathTyped();
    // Play, pause, step and seek move the source's clock (at state().now).
    void togglePlay() { state_.clock.toggle(state_.now); }
    void step();
    void seek(int frame);
    // The rate a folder of images plays at.
    void setFolderRate(double fps);
    // Tells the source which frame is due at `now` and gives the effect the newest one it has.
    void pumpFrames(double now);
    // Before the window closes: the background render and the source stop.
    void shutdown();

    // The output size the effect should draw at now.
    void wantedOutputSize(int& width, int& height) const;

    // Parameters.
    void send(const std::vector<ParamValue>& changes) { effect_.send(changes); }
    void selectLook(int number);  // 0-based, in the effect's "Look" order

    // Controllers. Learning arms a parameter; the next controller message or key maps it.
    void learn(const Control& control);
    void forget(const std::string& param);
    void controlMessage(const control::Message& message);

    // Beat. A tap counts at the moment of its key press or click, not when the loop gets to it.
    void tap(double time) { state_.beat.tap(time); }
    void setBpm(double bpm, double now) { state_.beat.setBpm(bpm, now); }

    // Files.
    void savePng();
    // Presets hold the parameters and, while the beat is on, the tempo (as the render tool reads it).
    void loadPreset(const std::string& path, double now);
    void savePreset(const std::string& path);
    void startRender();
    void cancelRender() { render_.cancel(); }

    // `typing`: a text field has the keyboard; then no shortcut fires (Ctrl+Q still quits). While a
    // parameter is learning, and for keys mapped to parameters, the mapping comes before the
    // shortcuts.
    void handleKey(const KeyPress& key, bool typing);

    // Whether the window may close now. While a render runs the user is asked first
    // (state().askingToClose) and answers with answerClose.
    bool requestClose();
    void answerClose(bool cancelRenderAndQuit);

private:
    void simulateWithoutSource(bool none);
    control::Outcome::What applyControl(const control::Message& message);

    StudioState& state_;
    EffectPort& effect_;
    const StudioOptions& options_;
    std::unique_ptr<FramePump> pump_ = std::make_unique<FramePump>();
    render::RgbaImage frame_;
    RenderTask render_;
};

}  // namespace studio
