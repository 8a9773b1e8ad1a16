/*
 * Carries out what the studio's panel, keyboard and control messages ask for, turning each request
 * into calls on the effect, the frame pump, the clock and the background render, and writing the
 * results to the shared StudioState. Frames flow from the pump through pumpFrames to the effect,
 * and parameter changes are collected in a list and then sent to the effect. Outcomes are reported
 * through message(), which feeds both a banner and a bounded log. Requests that belong to the
 * window, such as closing or fullscreen, are only raised as flags in the state. The pump pointer
 * is dereferenced without a check throughout, so it must not be null.
 */
#include "tools/studio/StudioActions.h"

#include <cstdio>
#include <unistd.h>

#include "tools/render/ImageFiles.h"
#include "tools/render/ParamCatalog.h"
#include "tools/render/PresetFile.h"
#include "tools/render/RenderJob.h"

namespace studio {

StudioActions::StudioActions(StudioState& state, EffectPort& effect, const StudioOptions& options)
    : state_(state), effect_(effect), options_(options) {}

// shutdown() makes the same two calls, so after an explicit shutdown both the render and the pump
// are asked to stop a second time.
StudioActions::~StudioActions() {
    render_.cancel();
    pump_->close();
}

// Logs every message, but an error holds the banner against unrelated good news. With a Source
// error showing, "saved ..." from Picture goes to the log only, while "opened ..." from Source
// replaces the error because the topic matches. A new error takes the banner whatever its topic.
void StudioActions::message(Topic topic, const std::string& text, bool isError) {
    if (isError || !state_.bannerIsError || state_.banner.empty() || state_.bannerTopic == topic) {
        state_.banner = text;
        state_.bannerIsError = isError;
        state_.bannerTopic = topic;
    }
    state_.log.push_back((isError ? "error: " : "") + text);
    while (state_.log.size() > kMaxLogLines) state_.log.pop_front();
}

// These lines go to the log without touching the banner, so a chatty effect cannot push out a
// message the user still needs. The log limit is applied after each line, dropping the oldest
// first.
void StudioActions::logEffectLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        state_.log.push_back("effect: " + line);
        while (state_.log.size() > kMaxLogLines) state_.log.pop_front();
    }
}

// Resetting the error flag along with the text lets the next message of any topic appear. The log
// keeps its lines.
void StudioActions::clearBanner() {
    state_.banner.clear();
    state_.bannerIsError = false;
}

// Lets classifySource decide what the path is. If it cannot, the field still shows what was
// entered and the source that was open stays in use.
void StudioActions::openPath(const std::string& path) {
    std::string error;
    SourceRequest request = classifySource(path, error);
    if (request.kind == SourceKind::None) {
        state_.sourceField = path;
        message(Topic::Source, error, true);
        return;
    }
    openSource(request);
}

// Switches to a new source, or to none. The new pump is opened beside the old one and replaces it
// only on success, so a failed open leaves the current clip running, although the field and the
// ticked choice already show the new request.
void StudioActions::openSource(const SourceRequest& raw) {
    SourceRequest request = raw;
    // The caller supplies only kind and path; sizes and folder rate are overwritten here from the
    // options and the current state.
    request.liveWidth = options_.liveWidth;
    request.liveHeight = options_.liveHeight;
    request.folderFps = state_.folderFps;
    request.outputWidth = kSizes[state_.sizeChoice].width;
    request.outputHeight = kSizes[state_.sizeChoice].height;
    state_.sourceField = request.path;
    if (request.kind != SourceKind::None) state_.sourceChoice = request.kind;
    std::string error;
    auto next = std::make_unique<FramePump>();
    if (!next->open(request, error)) {
        message(Topic::Source, error, true);
        return;
    }
    pump_ = std::move(next);
    state_.sourceError.clear();
    // No frame of the new source has been shown yet, hence -1. The clock is reset after the pump
    // swap because it takes its rate and length from the new pump.
    state_.frameIndex = -1;
    state_.scrubFrame = 0;
    state_.clock.reset(pump_->fps(), pump_->frameCount(), state_.now);
    // The effect must not go on working with a picture from the previous source, so its input is
    // dropped and a new instance is requested.
    effect_.dropInput();
    state_.needInstance = true;
    // Has to run before the messages below, since the text for "no source" depends on whether the
    // effect was really switched to simulated targets.
    simulateWithoutSource(request.kind == SourceKind::None);
    state_.source.open = pump_->isOpen();
    state_.source.kind = pump_->kind();
    state_.source.path = pump_->path();
    state_.source.width = pump_->width();
    state_.source.height = pump_->height();
    state_.source.fps = pump_->fps();
    state_.source.frameCount = pump_->frameCount();
    if (request.kind == SourceKind::None) {
        state_.sourceChoice = SourceKind::None;
        message(Topic::Source, state_.simulated ? "no source: the effect shows simulated targets" : "no source", false);
    } else {
        message(Topic::Source,
                "opened " + request.path + " (" + std::to_string(pump_->width()) + "x" +
                    std::to_string(pump_->height()) + ")",
                false);
    }
}

void StudioActions::openFromPanel() {
    // A file or folder is opened as what it is; the choice matters for live inputs and none.
    SourceRequest r;
    r.kind = state_.sourceChoice;
    r.path = state_.sourceField;
    // None is tested before the empty field, because closing a source needs no path. A live input
    // skips openPath, as its text is not to be classified as a file or folder.
    if (state_.sourceChoice == SourceKind::None)
        openSource(SourceRequest{});
    else if (state_.sourceField.empty())
        message(Topic::Source, "type a path to open", true);
    else if (state_.sourceChoice == SourceKind::Live)
        openSource(r);
    else
        openPath(state_.sourceField);
}

void StudioActions::sourcePathTyped() {
    // A path typed while "None" is ticked is meant to be opened.
    if (state_.sourceChoice == SourceKind::None) state_.sourceChoice = SourceKind::VideoFile;
}

void StudioActions::step() { state_.clock.step(state_.now); }

void StudioActions::setFolderRate(double fps) {
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // rates.
    if (!(fps > 0.0)) return;
    state_.folderFps = fps;
    // The rate is remembered for the next folder in any case, but the running clock changes only
    // if a folder is open now; a video keeps its own rate.
    if (pump_->kind() == SourceKind::ImageFolder) {
        state_.clock.setRate(fps, state_.now);
        state_.source.fps = fps;
    }
}

void StudioActions::seek(int frame) {
    state_.scrubFrame = frame;
    state_.clock.seek(frame, state_.now);
}

// Stops the render and the source while the object lives on, and marks the source closed so the
// state agrees with the pump.
void StudioActions::shutdown() {
    render_.cancel();
    pump_->close();
    state_.source.open = false;
}

// Without input there is nothing to detect: like the render tool, the studio then switches
// "Detect" to "Simulated" (when the effect has both) and puts the earlier choice back when a
// source opens, unless the user picked another one meanwhile.
void StudioActions::simulateWithoutSource(bool none) {
    ParamModel& model = effect_.model();
    const Control* detect = model.find(render::kDetectParam);
    if (!detect) return;
    std::vector<ParamValue> changes;
    // The guard on simulated keeps a second "none" in a row from storing "Simulated" as the
    // earlier choice, which would lose the user's own setting. The flag becomes true only if the
    // option could be set.
    if (none && !state_.simulated) {
        state_.previousDetect = model.optionLabel(*detect);
        state_.simulated = model.setOption(*detect, render::kSimulatedDetect, changes);
    } else if (!none && state_.simulated) {
        // Any other label here means the user chose again while no source was open, and that
        // choice stands.
        if (model.optionLabel(*detect) == render::kSimulatedDetect)
            model.setOption(*detect, state_.previousDetect, changes);
        state_.simulated = false;
    }
    effect_.send(changes);
}

// Moves at most one frame per call from the pump to the effect: it tells the pump which frame is
// due, then takes whatever is ready. If nothing is ready the effect keeps its current input.
void StudioActions::pumpFrames(double now) {
    if (!pump_->isOpen()) return;
    state_.source.frameCount = pump_->frameCount();
    const std::string error = pump_->error();
    // A lasting error would otherwise be reported on every call; comparing with the last text
    // reports it once, and again only when the text changes or the error has cleared in between.
    if (!error.empty() && error != state_.sourceError) {
        state_.sourceError = error;
        message(Topic::Source, error, true);
    }
    if (error.empty()) state_.sourceError.clear();  // a missing source came back: say so if it goes again
    // A file or folder is sampled at the clock's time: frames the effect is too slow for are
    // dropped, so the clip keeps its speed. A live input gives its newest frame.
    if (pump_->kind() != SourceKind::Live) {
        // The frame count is refreshed before the clock is asked for a frame, so that the answer
        // fits the length the pump reports now.
        state_.clock.setFrameCount(pump_->frameCount());
        pump_->want(state_.clock.frame(now));
    }
    long index = 0;
    if (!pump_->take(frame_, index)) return;
    // The image is moved to avoid copying pixels, and frame_ is then given a fresh empty image so
    // that the next take() does not start from a moved-from one.
    effect_.uploadInput(std::move(frame_));
    frame_ = render::RgbaImage();
    state_.frameIndex = index;
    state_.scrubFrame = static_cast<int>(index);
    ++state_.sourceFrames;
    ++state_.statsSourceFrames;
}

// A table width of 0 means "as the source". Each side then falls back to its own default when no
// source is open or the pump does not know that side yet.
void StudioActions::wantedOutputSize(int& width, int& height) const {
    width = kSizes[state_.sizeChoice].width;
    height = kSizes[state_.sizeChoice].height;
    if (width == 0) {
        width = pump_->isOpen() && pump_->width() > 0 ? pump_->width() : kNoSourceWidth;
        height = pump_->isOpen() && pump_->height() > 0 ? pump_->height() : kNoSourceHeight;
    }
}

void StudioActions::selectLook(int number) {
    ParamModel& model = effect_.model();
    const Control* look = model.find("Look");
    // Looks are counted from 0. With five labels, 4 is the last valid number and 5 is ignored
    // without a message.
    if (!look || number < 0 || number >= static_cast<int>(look->labels.size())) return;
    std::vector<ParamValue> changes;
    if (model.setOption(*look, look->labels[static_cast<std::size_t>(number)], changes)) effect_.send(changes);
}

// Saves the current output under the next free number in the working directory. With shotNumber at
// 6 and studio-shot-007.png already there, the picture becomes studio-shot-008.png. The counter
// stays advanced even if reading or writing fails.
void StudioActions::savePng() {
    if (!effect_.hasInstance()) return;
    std::string path;
    do {
        char name[64];
        std::snprintf(name, sizeof name, "studio-shot-%03d.png", ++state_.shotNumber);
        path = name;
    } while (::access(path.c_str(), F_OK) == 0 && state_.shotNumber < 100000);
    render::RgbaImage image;
    if (!effect_.readOutput(image)) return;
    std::string error;
    if (render::savePng(path, image, error))
        message(Topic::Picture, "saved " + path, false);
    else
        message(Topic::Picture, error, true);
}

// Applies as much of a preset as it can: only an unreadable file stops it, while single bad lines
// are collected and the rest takes effect.
void StudioActions::loadPreset(const std::string& path, double now) {
    render::PresetResult preset = render::readPreset(path);
    if (!preset.ok) {
        message(Topic::Preset, preset.error, true);
        return;
    }
    std::vector<std::string> problems;
    // Stays 0 when the preset gives no usable tempo, and the beat is then left as it is.
    double bpm = 0.0;
    std::string error;
    if (!render::takePresetTempo(preset.assignments, bpm, error)) problems.push_back(error);
    if (bpm > 0.0) {
        state_.beat.setEnabled(true);
        state_.beat.setBpm(bpm, now);
    }
    PresetApplied applied = effect_.model().applyAssignments(preset.assignments);
    effect_.send(applied.changes);
    problems.insert(problems.end(), applied.problems.begin(), applied.problems.end());
    // A preset without mappings keeps the controller as it is: switching looks mid-set must not
    // unplug the knobs.
    if (!preset.controls.empty())
        for (std::string& p : state_.controls.loadJson(preset.controls, effect_.model()))
            problems.push_back(std::move(p));
    if (problems.empty()) {
        message(Topic::Preset, "loaded preset " + path, false);
        return;
    }
    // Each problem is logged on its own line and the summary is sent last, so the summary is what
    // remains on the banner. Three problems give four log lines.
    for (const std::string& p : problems) message(Topic::Preset, path + ": " + p, true);
    message(Topic::Preset,
            "loaded preset " + path + " except " + std::to_string(problems.size()) +
                " line(s) it could not use (see the log)",
            true);
}

// The tempo is written only while the beat is enabled, so loading a preset saved without it does
// not switch the beat on. The controller mappings are stored in the same file.
void StudioActions::savePreset(const std::string& path) {
    render::Assignments lines = effect_.model().toAssignments();
    if (state_.beat.enabled()) lines.push_back(render::presetTempo(state_.beat.bpm()));
    std::string error;
    if (render::writePreset(path, lines, error, state_.controls.toJson()))
        message(Topic::Preset, "saved preset " + path, false);
    else
        message(Topic::Preset, error, true);
}

// Hands a snapshot of the current settings to the background task, so the parameter values, size
// and tempo are those at the moment of starting.
void StudioActions::startRender() {
    if (!effect_.loaded()) return;
    RenderSettings s;
    if (pump_->isOpen() && pump_->kind() == SourceKind::Live) {
        message(Topic::Render, "Render… takes a file or a folder; a live input cannot be rendered", true);
        return;
    }
    if (pump_->isOpen()) s.inputPath = pump_->path();
    s.outputPath = state_.renderField;
    s.tracksPath = state_.tracksField;
    // The size is passed as it stands in the table, including 0 for "as the source";
    // wantedOutputSize is not used here.
    s.width = kSizes[state_.sizeChoice].width;
    s.height = kSizes[state_.sizeChoice].height;
    // A tempo of 0 tells the render that no beat is set.
    s.bpm = state_.beat.enabled() ? state_.beat.bpm() : 0.0;
    s.values = effect_.model().toAssignments();
    s.pluginPath = effect_.modulePath();
    if (!render_.start(s))
        message(Topic::Render, "a render is already running", true);
    else
        message(Topic::Render, "rendering " + s.outputPath + " in the background", false);
}

// Arms one parameter; the next suitable message that reaches applyControl completes the mapping.
// If arming is refused, the reason is shown instead.
void StudioActions::learn(const Control& control) {
    std::string why;
    if (!state_.controls.arm(control, &why)) {
        message(Topic::Control, why, true);
        return;
    }
    message(Topic::Control,
            "move a MIDI control, send an OSC message or press a key for \"" + control.name + "\" (Escape cancels)",
            false);
}

void StudioActions::forget(const std::string& param) {
    if (state_.controls.forget(param)) message(Topic::Control, "\"" + param + "\" is no longer mapped", false);
}

void StudioActions::controlMessage(const control::Message& m) { applyControl(m); }

// Common path for external messages and key presses. The outcome is returned so that handleKey can
// tell whether a key was used up by a mapping or is still free for a shortcut.
control::Outcome::What StudioActions::applyControl(const control::Message& m) {
    // Copied before handle() runs, because handling the message can end the learning and the texts
    // below still need the parameter's name.
    const std::string armed = state_.controls.armed();
    control::Outcome outcome = state_.controls.handle(m, effect_.model());
    effect_.send(outcome.changes);
    if (outcome.what == control::Outcome::What::Learned)
        message(Topic::Control, "mapped " + control::describe(m.source) + " to \"" + armed + "\"", false);
    else if (outcome.what == control::Outcome::What::Cancelled)
        message(Topic::Control, "learning \"" + armed + "\" cancelled", false);
    return outcome.what;
}

void StudioActions::handleKey(const KeyPress& k, bool typing) {
    // Tested before the typing check, so Ctrl+Q works even while a text field has the focus.
    if (k.key == 'Q' && k.ctrl) {
        if (requestClose()) state_.wantClose = true;
        return;
    }
    if (typing) return;  // the keys belong to the text field
    // A mapped key wins over the built-in shortcut. Learned and Cancelled count as used too, so
    // the Escape that cancels learning does not also leave fullscreen.
    if (!k.ctrl &&
        applyControl({control::Source::key(k.key), control::Action::Press, 0.0}) != control::Outcome::What::Ignored)
        return;
    if (k.key == ' ')
        togglePlay();
    else if (k.key >= '1' && k.key <= '7')
        selectLook(k.key - '1');
    else if (k.key == 'F')
        state_.wantFullscreenToggle = true;
    else if (k.key == 'S')
        savePng();
    else if (k.key == 'T')
        tap(k.time);
    else if (k.key == 'P')
        state_.wantProjectorToggle = true;
    else if (k.key == 'R')
        state_.wantRecordToggle = true;
    else if (k.key == kKeyEscape && state_.fullscreen)
        state_.wantFullscreenToggle = true;
}

// Returns true if closing can go ahead at once. While a render runs it raises the question
// instead, and answerClose() finishes the matter.
bool StudioActions::requestClose() {
    if (render_.state() != RenderTask::State::Running) return true;
    state_.askingToClose = true;
    return false;
}

// Declining only takes the question away; the render carries on and the window stays open.
void StudioActions::answerClose(bool cancelRenderAndQuit) {
    state_.askingToClose = false;
    if (!cancelRenderAndQuit) return;
    render_.cancel();
    state_.wantClose = true;
}

}  // namespace studio
