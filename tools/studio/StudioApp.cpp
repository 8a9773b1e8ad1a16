// The app loop: one window; each frame its events, the actions they ask for, the source and the
// effect, then the panels and the picture.
#include "tools/studio/StudioApp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>

#include "gl/GL.h"
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include "tools/render/RenderJob.h"
#include "tools/studio/LiveEffect.h"
#include "tools/studio/Projector.h"
#include "tools/studio/Recorder.h"
#include "tools/studio/StudioActions.h"
#include "tools/studio/StudioLayout.h"
#include "tools/studio/StudioState.h"
#include "tools/studio/UiProbe.h"
#include "tools/studio/control/MidiInput.h"
#include "tools/studio/control/OscInput.h"
#include "tools/studio/panels/Panels.h"

namespace studio {

namespace {

// The window redraws at most this often; a faster loop would only burn the shared CPU.
constexpr double kMaxLoopRate = 60.0;
// Recordings without a source rate (live inputs, no input) are written at this rate.
constexpr double kRecordFallbackFps = 30.0;
// Readers of the effect's outputs, each fencing its own drawing.
constexpr int kWindowReader = 0, kProjectorReader = 1;
// How often MIDI ports are looked for again, for controllers plugged in while the studio runs.
constexpr double kMidiScanSeconds = 5.0;

// KeyPress names printable keys by their character, as GLFW numbers them.
static_assert(GLFW_KEY_SPACE == ' ' && GLFW_KEY_1 == '1' && GLFW_KEY_A == 'A' && GLFW_KEY_Z == 'Z');
static_assert(GLFW_KEY_ESCAPE == kKeyEscape);

std::string formatFloat(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The actions reach the effect through the effect thread's queue.
class LivePort : public EffectPort {
public:
    // Holds a reference and owns nothing, so the LiveEffect has to outlive the port.
    explicit LivePort(LiveEffect& effect) : effect_(effect) {}
    bool loaded() const override { return effect_.loaded(); }
    bool hasInstance() const override { return effect_.hasInstance(); }
    ParamModel& model() override { return effect_.model(); }
    std::string modulePath() const override { return effect_.path(); }
    void send(const std::vector<ParamValue>& changes) override { effect_.send(changes); }
    // The frame arrived by value for keeps, so it is moved on rather than duplicated here.
    void uploadInput(render::RgbaImage frame) override { effect_.input(std::move(frame)); }
    void dropInput() override { effect_.dropInput(); }
    bool readOutput(render::RgbaImage& image) override { return effect_.readOutput(image); }

private:
    LiveEffect& effect_;
};

// Owns the window, the effect and everything between them. Member order matters: actions_ is built
// from references to state_, port_ and options_, and port_ from preview_, so those are declared
// first and destroyed after it. The constructor opens nothing; run() creates the window and, once
// that has succeeded, tears it down again.
class StudioApp {
public:
    explicit StudioApp(const StudioOptions& options) : options_(options) {}
    int run();

private:
    bool createWindow();
    void destroyWindow();
    void loadPlugin(const std::string& path);
    void handleEvents();
    void ensureInstance();
    void followEffect(double now);
    void toggleFullscreen();
    void toggleProjector();
    void toggleRecording(double now);
    void drawPanels(double now);
    void askBeforeClosing();
    bool textFieldHasKeyboard() const;
    void probeState();
    void countFrame(double now);
    void startControllers();
    void pollControllers(double now);

    static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void dropCallback(GLFWwindow* window, int count, const char** paths);
    static void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
    static void closeCallback(GLFWwindow* window);

    // A copy, which actions_ refers to for as long as it lives.
    StudioOptions options_;
    GLFWwindow* window_ = nullptr;
    GLFWwindow* effectWindow_ = nullptr;  // hidden: only its GL context, for the effect thread
    unsigned checkerTexture_ = 0;
    // Position x, y, then width and height, as they were before the window went fullscreen.
    int windowedPos_[4] = {0, 0, 0, 0};
    UiProbe probe_;
    StudioState state_;
    // Takes a function rather than a time, so the effect can read the loop's clock whenever it
    // needs to, from its own thread as well.
    LiveEffect preview_{[] { return glfwGetTime(); }};
    // The output taken in followEffect. The panels, the projector and toggleRecording use this
    // same one until the next frame takes another.
    EffectThread::Output output_;
    // The last error seen from the effect, kept so that one that persists is logged once and not
    // on every frame.
    std::string effectError_;
    Projector projector_;
    Recorder recorder_;
    LivePort port_{preview_};
    StudioActions actions_{state_, port_, options_};
    // Filled by keyCallback during the poll or the idle wait, emptied by handleEvents once the
    // panels are drawn.
    std::deque<KeyPress> keys_;
    long keyArrivedInFrame_ = -1;  // the window frame the latest key press came in (for tests)
    // When a mouse button last went down. It goes to the panels with their context, because a
    // click seen while drawing is already older than that.
    double pressTime_ = 0.0;
    // Declared after the state and actions they feed, so they stop first.
    control::MessageQueue controlQueue_;
    control::OscInput osc_{controlQueue_};
    control::MidiInput midi_{controlQueue_};
    // Zero makes the first poll scan at once, even at time 0.0.
    double nextMidiScan_ = 0.0;
};

// Returns 1 when no window could be made and 0 otherwise. An effect that fails to load does not
// end the run: its error is shown and the loop starts all the same.
int StudioApp::run() {
    if (!createWindow()) return 1;
    probe_.setPath(options_.probePath);
    if (!options_.presetPath.empty()) state_.presetField = options_.presetPath;
    state_.renderField = options_.renderPath;
    state_.recordField = options_.recordPath;
    state_.folderFps = options_.folderFps;
    preview_.setExtraDelay(options_.effectDelay);
    // Both dimensions have to match. A size that is not in the table leaves sizeChoice as it was.
    for (int i = 0; i < kSizeCount; ++i)
        if (kSizes[i].width == options_.outputWidth && kSizes[i].height == options_.outputHeight) state_.sizeChoice = i;

    // The effect comes before the preset, which is skipped when nothing was loaded to take its
    // parameters.
    loadPlugin(options_.pluginPath);
    if (!options_.source.empty())
        actions_.openPath(options_.source);
    else
        actions_.openSource(SourceRequest{});
    // Time 0.0 is the start of the loop, because the clock is set to zero just before the loop
    // begins.
    if (!options_.presetPath.empty() && preview_.loaded()) actions_.loadPreset(options_.presetPath, 0.0);
    startControllers();
    // The option counts monitors from 1, with 0 for no projector, while projectorChoice counts
    // from 0: option 2 gives choice 1. Nothing is open yet, so the toggle opens.
    if (options_.projectorMonitor > 0) {
        state_.projectorChoice = options_.projectorMonitor - 1;
        toggleProjector();
    }

    // One clock for the loop, the input events and the effect thread: GLFW's, which the callbacks
    // (and any thread) can read.
    glfwSetTime(0.0);
    state_.statsStart = 0.0;
    while (!glfwWindowShouldClose(window_)) {
        // Taken before the poll, so the time spent on events counts towards the frame's share of
        // the loop rate.
        const double loopStart = glfwGetTime();
        glfwPollEvents();
        // Read after the poll, so the key presses and clicks already noted are not later than
        // `now`.
        const double now = glfwGetTime();
        state_.now = now;
        // Controller messages are applied before the panels are drawn, so the panels can show the
        // new values in this same frame.
        pollControllers(now);
        actions_.pumpFrames(now);
        ensureInstance();
        followEffect(now);
        actions_.logEffectLines(preview_.takeLogs());

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        // Cleared before the panels run, so that handleEvents sees what was set in this frame and
        // not a leftover from the last one.
        state_.textFieldKeepsKeys = false;
        drawPanels(now);
        // Keys after the panels: a click that put a text field in charge this frame has been seen.
        handleEvents();
        ImGui::Render();
        int fbw = 0, fbh = 0;
        // Asked in pixels: on a scaled display the framebuffer can be larger than the window's
        // size, and glViewport wants pixels.
        glfwGetFramebufferSize(window_, &fbw, &fbh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fbw, fbh);
        glClearColor(0.08f, 0.09f, 0.10f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // The window's reads of the output are fenced before the effect may draw into it again.
        preview_.readDone(kWindowReader);
        glfwSwapBuffers(window_);
        if (projector_.isOpen()) {
            projector_.draw(output_.texture, output_.width, output_.height);
            // Called before the window's context is made current again, so the fence follows the
            // projector's own drawing.
            preview_.readDone(kProjectorReader);
            // The next frame's ImGui and GL calls expect the main window's context, whatever the
            // projector left current.
            glfwMakeContextCurrent(window_);
        }
        probe_.endFrame();

        countFrame(now);
        // This just sets the flag. The frame still idles to its end, and the loop condition then
        // stops it, so the clean-up below runs as after a normal close.
        if (options_.quitAfter > 0 && now >= options_.quitAfter) glfwSetWindowShouldClose(window_, GLFW_TRUE);
        // Idle until the next frame is due, but take events as they come, so the callbacks note
        // their moments.
        const double due = loopStart + 1.0 / kMaxLoopRate;
        // The wait returns early on any event, so the remaining time is worked out again each
        // round. At 60 a second a frame has 16.7 ms: after 10 ms of work about 6.7 ms are left,
        // and after 20 ms there is no wait at all. Keys that arrive here are queued for the next
        // frame.
        for (double spare = due - glfwGetTime(); spare > 0; spare = due - glfwGetTime()) glfwWaitEventsTimeout(spare);
    }
    const double elapsed = glfwGetTime() - std::max(0.0, state_.firstFrameAt);
    // firstFrameAt stays negative until the effect has delivered an output, and then there is
    // nothing to report. The effect's rate leaves out the frames before that moment: 310 frames in
    // all, 10 of them before it, over 10 s give 30 fps.
    if (options_.stats && state_.firstFrameAt >= 0 && elapsed > 0) {
        const EffectThread::Stats effect = preview_.stats();
        std::printf(
            "studio: window %.1f fps, effect %.1f fps (%.1f ms a frame), source %.1f fps, over %.1f s at "
            "%dx%d\n",
            state_.windowFrames / elapsed, (effect.frames - state_.firstFrameEffect) / elapsed,
            effect.frames ? 1000.0 * effect.totalSeconds / static_cast<double>(effect.frames) : 0.0,
            state_.sourceFrames / elapsed, elapsed, preview_.width(), preview_.height());
    }
    // A running recording is finished first, while the effect thread is still there to be told to
    // let go of the recorder. Then the render and the source stop, and the window goes last.
    if (state_.recording) toggleRecording(glfwGetTime());
    actions_.shutdown();
    destroyWindow();
    return 0;
}

// On failure each path undoes what was made so far, because run() then returns without calling
// destroyWindow. A step added here needs the same care.
bool StudioApp::createWindow() {
    // Set before glfwInit, which GLFW allows, so that errors from the initialisation are printed
    // too.
    glfwSetErrorCallback([](int, const char* description) {
        std::fputs("sentrylume-studio: GLFW: ", stderr);
        std::fputs(description ? description : "unknown error", stderr);
        std::fputc('\n', stderr);
    });
    if (!glfwInit()) {
        std::fputs("sentrylume-studio: cannot open a window (no display?)\n", stderr);
        return false;
    }
    // Window hints stay in force until changed, so the hidden effect window below gets the same
    // 4.1 core context as this one.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window_ = glfwCreateWindow(options_.windowWidth, options_.windowHeight, "Sentrylume Studio", nullptr, nullptr);
    if (!window_) {
        std::fputs("sentrylume-studio: no OpenGL 4.1 core window\n", stderr);
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(window_);
    // Applies to the context that is current now: swapping this window's buffers waits for the
    // display's refresh.
    glfwSwapInterval(1);
    // Makes GLEW load entry points that a core context does not announce through the old extension
    // string.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::fputs("sentrylume-studio: cannot load OpenGL functions\n", stderr);
        glfwDestroyWindow(window_);
        glfwTerminate();
        return false;
    }
    glGetError();  // GLEW's probe on a core context leaves an error behind
    // The effect thread's context: a hidden window sharing the main window's textures and fences.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The last argument is what shares textures and fences between the two contexts. The size does
    // not matter, as the window is never shown.
    effectWindow_ = glfwCreateWindow(16, 16, "Sentrylume effect", nullptr, window_);
    glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
    std::string threadError;
    // GLFW makes windows on the main thread, but a context is current on one thread at a time, so
    // the effect thread takes it with the first function and gives it up with the second. Without
    // the hidden window, start is not called.
    if (!effectWindow_ || !preview_.start({[this] {
                                               glfwMakeContextCurrent(effectWindow_);
                                               return glfwGetCurrentContext() == effectWindow_;
                                           },
                                           [] { glfwMakeContextCurrent(nullptr); }},
                                          threadError)) {
        std::fputs("sentrylume-studio: no GL context for the effect thread\n", stderr);
        if (effectWindow_) glfwDestroyWindow(effectWindow_);
        glfwDestroyWindow(window_);
        glfwTerminate();
        return false;
    }
    // glGetString can return null, and a std::string must not be built from that, so "?" stands
    // in.
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    state_.glRenderer = std::string(renderer ? reinterpret_cast<const char*>(renderer) : "?") + " / OpenGL " +
                        (version ? reinterpret_cast<const char*>(version) : "?");

    // The callbacks are static and find the app through this pointer. They do nothing while it is
    // null.
    glfwSetWindowUserPointer(window_, this);
    // Installed before ImGui's, which calls them after its own.
    glfwSetKeyCallback(window_, keyCallback);
    glfwSetMouseButtonCallback(window_, mouseButtonCallback);
    glfwSetDropCallback(window_, dropCallback);
    glfwSetWindowCloseCallback(window_, closeCallback);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the layout is fixed; nothing to remember
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0.0f;
    ImGui_ImplGlfw_InitForOpenGL(window_, true);
    ImGui_ImplOpenGL3_Init("#version 410 core");

    const std::uint8_t light = 150, dark = 90;
    // Two by two texels, light on one diagonal and dark on the other. With nearest filtering and
    // repeat wrapping it tiles as sharp squares: texture coordinates from 0 to 10 show 20 squares
    // across.
    const std::uint8_t checker[16] = {light, light, light, 255, dark,  dark,  dark,  255,
                                      dark,  dark,  dark,  255, light, light, light, 255};
    glGenTextures(1, &checkerTexture_);
    glBindTexture(GL_TEXTURE_2D, checkerTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checker);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// The order matters. The effect thread stops before the window whose context it uses is destroyed,
// and the texture and ImGui's GL objects go while the main window's context still exists. Both
// ImGui backends shut down before the ImGui context they belong to.
void StudioApp::destroyWindow() {
    projector_.close();
    preview_.stop();
    if (effectWindow_) glfwDestroyWindow(effectWindow_);
    effectWindow_ = nullptr;
    if (checkerTexture_) glDeleteTextures(1, &checkerTexture_);
    checkerTexture_ = 0;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window_);
    glfwTerminate();
    window_ = nullptr;
}

// Events carry no time: the callbacks note it as they are called, within the poll that delivers
// them, so a tap counts when it happened rather than when the loop gets to it.
void StudioApp::keyCallback(GLFWwindow* window, int key, int, int action, int mods) {
    auto* app = static_cast<StudioApp*>(glfwGetWindowUserPointer(window));
    // Repeats and releases are dropped, so a held key acts once. The press is only queued here;
    // handleEvents acts on it when it knows whether a text field has the keyboard.
    if (app && action == GLFW_PRESS) {
        app->keys_.push_back(KeyPress{key, (mods & GLFW_MOD_CONTROL) != 0, glfwGetTime()});
        // windowFrames goes up before the idle wait, so a key that comes during the wait gets the
        // same number as one from the next poll: the frame that will handle it.
        app->keyArrivedInFrame_ = app->state_.windowFrames;
    }
}

void StudioApp::mouseButtonCallback(GLFWwindow* window, int, int action, int) {
    auto* app = static_cast<StudioApp*>(glfwGetWindowUserPointer(window));
    if (app && action == GLFW_PRESS) app->pressTime_ = glfwGetTime();
}

void StudioApp::closeCallback(GLFWwindow* window) {
    auto* app = static_cast<StudioApp*>(glfwGetWindowUserPointer(window));
    // GLFW has already set the close flag when it calls this. Clearing it refuses the close, and
    // the loop goes on so that the user can be asked.
    if (app && !app->actions_.requestClose()) glfwSetWindowShouldClose(window, GLFW_FALSE);
}

void StudioApp::dropCallback(GLFWwindow* window, int count, const char** paths) {
    auto* app = static_cast<StudioApp*>(glfwGetWindowUserPointer(window));
    // Of several dropped files the first is opened. GLFW's path strings last only for the length
    // of this call, so a path kept for later would have to be copied.
    if (app && count > 0 && paths[0]) app->actions_.openPath(paths[0]);
}

// Success does not create an instance here: needInstance makes ensureInstance do that in the loop,
// at the size wanted by then. A failure is kept in pluginError as well as shown as a message.
void StudioApp::loadPlugin(const std::string& path) {
    std::string error;
    if (!preview_.load(path, error)) {
        state_.pluginError = error;
        actions_.message(Topic::Effect, error, true);
        return;
    }
    state_.pluginError.clear();
    state_.needInstance = true;
    actions_.message(Topic::Effect, "loaded " + preview_.pluginName() + " from " + path, false);
}

bool StudioApp::textFieldHasKeyboard() const {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // The test for a non-zero ActiveId is needed: with nothing active and no text field used yet
    // both IDs are 0, and comparing them alone would report typing and block the shortcuts.
    return state_.textFieldKeepsKeys || (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId);
}

void StudioApp::handleEvents() {
    // Settled once for all the keys waiting in this frame.
    const bool typing = textFieldHasKeyboard();
    while (!keys_.empty()) {
        actions_.handleKey(keys_.front(), typing);
        keys_.pop_front();
    }
    // Keys come before the requests, since a key may raise one. The panels have been drawn too, so
    // their requests are also answered in this frame. Each flag is cleared after use and leads to
    // at most one toggle a frame.
    if (state_.wantClose) glfwSetWindowShouldClose(window_, GLFW_TRUE);
    state_.wantClose = false;
    if (state_.wantFullscreenToggle) toggleFullscreen();
    state_.wantFullscreenToggle = false;
    if (state_.wantProjectorToggle) toggleProjector();
    state_.wantProjectorToggle = false;
    if (state_.wantRecordToggle) toggleRecording(state_.now);
    state_.wantRecordToggle = false;
}

void StudioApp::startControllers() {
    // A negative port leaves OSC off without a message.
    if (options_.oscPort >= 0) {
        std::string error;
        if (osc_.start(options_.oscPort, error)) {
            state_.oscStatus = "OSC: UDP port " + std::to_string(osc_.port());
            actions_.message(Topic::Control, "listening for OSC on UDP port " + std::to_string(osc_.port()), false);
        } else {
            // Not an error of the session: the studio works without OSC (another studio may have
            // the port), and the Controls section keeps saying so.
            state_.oscStatus = "OSC: off (port " + std::to_string(options_.oscPort) + " unavailable)";
            actions_.message(Topic::Control, error, false);
        }
    }
    // Scans for MIDI ports before the loop starts. That puts the next scan at 5.0, which is five
    // seconds into the loop, since its clock is about to be set to zero.
    if (options_.midi) pollControllers(0.0);
}

void StudioApp::pollControllers(double now) {
    // Turning MIDI off skips the scan but not the draining below, as OSC messages come through the
    // same queue.
    if (options_.midi && now >= nextMidiScan_) {
        nextMidiScan_ = now + kMidiScanSeconds;
        for (const std::string& line : midi_.open(options_.midiPorts)) actions_.message(Topic::Control, line, false);
        const std::size_t ports = midi_.openPorts().size();
        // A missing sequencer is told apart from one without matching ports, which reads "MIDI: 0
        // ports".
        state_.midiStatus = !control::MidiInput::sequencerPresent() ? "MIDI: no sequencer"
                            : ports == 1                            ? "MIDI: 1 port"
                                                                    : "MIDI: " + std::to_string(ports) + " ports";
    }
    // Messages from the network and sequencer threads take effect here, on the window's thread.
    for (const control::Message& m : controlQueue_.drain()) actions_.controlMessage(m);
}

void StudioApp::ensureInstance() {
    if (!preview_.loaded()) return;
    int w = 0, h = 0;
    actions_.wantedOutputSize(w, h);
    // The usual way out: an instance exists at the wanted size and no new one was asked for. If
    // resize yields no instance, this test fails again and the next frame tries once more. With
    // 1920x1080 running and 1280x720 wanted, it goes on to resize.
    if (!state_.needInstance && preview_.hasInstance() && w == preview_.width() && h == preview_.height()) return;
    state_.needInstance = false;
    preview_.resize(w, h);
}

// What the effect thread finished since the last window frame, and what it is told every frame.
void StudioApp::followEffect(double now) {
    preview_.beat(state_.beat);
    // Taken once a frame, before anything is drawn. The readDone calls in run() tell the effect
    // when the window and the projector have finished with it.
    output_ = preview_.acquire();
    state_.effect = preview_.stats();
    // Runs once, at the first output with a texture. The closing statistics start from the time
    // and frame count noted here.
    if (output_.texture && state_.firstFrameAt < 0) {
        state_.firstFrameAt = now;
        state_.firstFrameEffect = state_.effect.frames;
    }
    const std::string error = preview_.error();
    // An empty error is remembered too, so the same error is reported again if it goes away and
    // comes back.
    if (error != effectError_) {
        effectError_ = error;
        if (!error.empty()) actions_.message(Topic::Effect, error, true);
    }
    // A recording that failed while it ran (a full disk, a new output size) ends with its reason.
    if (state_.recording && !recorder_.recording()) toggleRecording(now);
    state_.recordedFrames = recorder_.frames();
}

void StudioApp::countFrame(double now) {
    ++state_.statsFrames;
    ++state_.windowFrames;
    // The rates are averages over at least half a second, which keeps the numbers steady enough to
    // read: 31 frames in 0.52 s show as 59.6. windowFrames is not reset with them, because it
    // numbers the frames of the whole run.
    if (now - state_.statsStart < 0.5) return;
    state_.fps = state_.statsFrames / (now - state_.statsStart);
    state_.sourceFps = state_.statsSourceFrames / (now - state_.statsStart);
    state_.statsStart = now;
    state_.statsFrames = state_.statsSourceFrames = 0;
}

void StudioApp::toggleProjector() {
    if (projector_.isOpen()) {
        projector_.close();
        // -1 means no projector; otherwise this is the monitor's index from 0, shown to the user
        // from 1. A failed open leaves it alone.
        state_.projectorOpen = -1;
        actions_.message(Topic::Output, "projector closed", false);
        return;
    }
    std::string error;
    if (!projector_.open(window_, state_.projectorChoice, error)) {
        actions_.message(Topic::Output, error, true);
        return;
    }
    // Keys pressed while the projector has the pointer act as on the control window.
    glfwSetWindowUserPointer(projector_.window(), this);
    glfwSetKeyCallback(projector_.window(), keyCallback);
    state_.projectorOpen = state_.projectorChoice;
    actions_.message(Topic::Output, "projector on monitor " + std::to_string(state_.projectorChoice + 1), false);
}

// One call starts, the next one stops. state_.recording stays true when the recorder gives up by
// itself, so the call from followEffect takes the stopping branch and gets the reason from stop().
void StudioApp::toggleRecording(double now) {
    std::string error;
    if (state_.recording) {
        // The effect lets go of the recorder before stop() ends it. Starting goes the other way
        // round: the recorder is handed over once start() has succeeded.
        preview_.record(nullptr);
        state_.recording = false;
        const long frames = recorder_.frames();
        if (recorder_.stop(now, error))
            actions_.message(Topic::Output, "recorded " + recorder_.path() + " (" + std::to_string(frames) + " frames)",
                             false);
        else
            actions_.message(Topic::Output, error, true);
        return;
    }
    // The recording takes its size from the current output, so there has to be one.
    if (!output_.texture) {
        actions_.message(Topic::Output, "nothing to record yet", true);
        return;
    }
    // The source's own rate, so a recording of a clip plays at the clip's rate.
    const bool timed = state_.source.open && state_.source.kind != SourceKind::Live;
    const double fps = timed ? state_.clock.rate() : kRecordFallbackFps;
    // The rate is kept as thousandths over 1000, rounded to the nearest: 23.976 becomes 23976/1000
    // and 30 becomes 30000/1000.
    const render::Rate rate{static_cast<std::int64_t>(std::llround(fps * 1000.0)), 1000};
    if (!recorder_.start(state_.recordField, output_.width, output_.height, rate, now, error)) {
        actions_.message(Topic::Output, error, true);
        return;
    }
    state_.recording = true;
    preview_.record(&recorder_);
    actions_.message(Topic::Output, "recording to " + state_.recordField, false);
}

void StudioApp::toggleFullscreen() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!state_.fullscreen) {
        // Without a monitor or its video mode the window stays as it is, and so does
        // state_.fullscreen.
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode) return;
        // Read before the switch, since afterwards GLFW would report the fullscreen position and
        // size.
        glfwGetWindowPos(window_, &windowedPos_[0], &windowedPos_[1]);
        glfwGetWindowSize(window_, &windowedPos_[2], &windowedPos_[3]);
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
        state_.fullscreen = true;
    } else {
        // No monitor means windowed again, at the place and size saved on the way in. GLFW ignores
        // the refresh rate in that case.
        glfwSetWindowMonitor(window_, nullptr, windowedPos_[0], windowedPos_[1], windowedPos_[2], windowedPos_[3], 0);
        state_.fullscreen = false;
    }
}

void StudioApp::drawPanels(double now) {
    PanelContext c{state_, actions_, preview_, probe_, now, pressTime_, checkerTexture_, output_};
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    probe_.rect("window", 0, 0, display.x, display.y);
    int wx = 0, wy = 0;
    glfwGetWindowPos(window_, &wx, &wy);
    probe_.state("window-pos", std::to_string(wx) + " " + std::to_string(wy));
    // Fullscreen shows the picture alone, but the closing question and the probe's state below
    // still follow.
    if (state_.fullscreen) {
        drawOutputView(c, ImVec2(0, 0), display);
    } else {
        const StudioLayout layout = layoutFor(display.x, display.y);
        // ImGui applies this position and size to the next window that begins, so call it directly
        // before the panel it is meant for. The probe gets corners rather than a width and height.
        auto place = [this](const char* name, const Box& b) {
            ImGui::SetNextWindowPos(ImVec2(b.x, b.y));
            ImGui::SetNextWindowSize(ImVec2(b.width, b.height));
            probe_.rect(name, b.x, b.y, b.right(), b.bottom());
        };
        place("panel side", layout.side);
        // In the tabbed layout one panel in the side box takes the place of the two separate ones.
        if (layout.tabbed) {
            drawTabbedPanel(c);
        } else {
            drawSidePanel(c);
            place("panel parameters", layout.parameters);
            drawParameterPanel(c);
        }
        probe_.rect("panel view", layout.view.x, layout.view.y, layout.view.right(), layout.view.bottom());
        drawOutputView(c, ImVec2(layout.view.x, layout.view.y), ImVec2(layout.view.width, layout.view.height));
        drawLogPanel(c, ImVec2(layout.log.x, layout.log.y), ImVec2(layout.log.width, layout.log.height));
    }
    askBeforeClosing();
    // Comes after the panels, so it reports what they changed. Keys are handled later, so what
    // they change shows up in the next frame's state.
    probeState();
}

void StudioApp::askBeforeClosing() {
    const char* title = "A render is running";
    // Runs every frame but opens the popup just once. The title is also the popup's ID, so all
    // three calls must use the same text. answerClose has to clear askingToClose, or the question
    // would come back in the next frame.
    if (state_.askingToClose && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted("Quit now and the render stops where it is.");
    if (ImGui::Button("Keep rendering")) {
        actions_.answerClose(false);
        ImGui::CloseCurrentPopup();
    }
    // Reports the item drawn last, so it has to follow its button directly.
    probe_.lastItem("close-keep-rendering");
    ImGui::SameLine();
    if (ImGui::Button("Cancel and quit")) {
        actions_.answerClose(true);
        ImGui::CloseCurrentPopup();
    }
    probe_.lastItem("close-cancel-render");
    ImGui::EndPopup();
}

void StudioApp::probeState() {
    if (!probe_.enabled()) return;
    probe_.state("frame", std::to_string(state_.frameIndex));
    probe_.state("rendered", std::to_string(state_.effect.frames));
    probe_.state("window-frames", std::to_string(state_.windowFrames));
    probe_.state("key-frame", std::to_string(keyArrivedInFrame_));
    probe_.state("window-fps", formatFloat("%.1f", state_.fps));
    probe_.state("source-fps", formatFloat("%.1f", state_.sourceFps));
    probe_.state("effect-ms", formatFloat("%.2f", state_.effect.effectMs));
    probe_.state("effect-fps", formatFloat("%.2f", state_.effect.effectFps));
    probe_.state("projector", projector_.isOpen() ? std::to_string(projector_.monitor() + 1) : "closed");
    if (projector_.isOpen()) {
        const int* r = projector_.shownRect();
        probe_.rect("projector", static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                    static_cast<float>(r[3]));
    }
    probe_.state("recording", state_.recording ? "yes" : "no");
    probe_.state("playing", state_.clock.playing() ? "yes" : "no");
    probe_.state("fullscreen", state_.fullscreen ? "yes" : "no");
    probe_.state("message", state_.banner);
    probe_.state("message-is-error", state_.bannerIsError ? "yes" : "no");
    probe_.state("output-size", std::to_string(preview_.width()) + "x" + std::to_string(preview_.height()));
    probe_.state("bpm", formatFloat(kBpmFormat, state_.beat.bpm()));
    probe_.state("beat", state_.beat.enabled() ? "on" : "off");
    // Indexed by the render task's state, so the names must keep that enum's order, and a new
    // state needs a name here.
    const char* renderState[] = {"idle", "running", "done", "failed", "cancelled"};
    probe_.state("render", renderState[static_cast<int>(actions_.render().state())]);
    probe_.state("render-message", actions_.render().message());
    probe_.state("osc-port", std::to_string(osc_.port()));
    probe_.state("learning", state_.controls.armed());
    std::string mappings;
    // Mappings are joined with "; ", each as parameter, " = " and source, so two of them read "A =
    // x; B = y".
    for (const control::Mapping& m : state_.controls.mappings())
        mappings += (mappings.empty() ? "" : "; ") + m.param + " = " + control::describe(m.source);
    probe_.state("mappings", mappings);
    const ParamModel& model = preview_.model();
    // An effect without this parameter leaves the entry out, as it does for the next one.
    if (const Control* look = model.find("Look")) probe_.state("look", model.optionLabel(*look));
    if (const Control* detect = model.find(render::kDetectParam)) probe_.state("detect", model.optionLabel(*detect));
}

}  // namespace

int runStudio(const StudioOptions& options) {
    // The members' destructors run after run() has shut GLFW down, so anything that needs a window
    // or a GL context has to be released in destroyWindow.
    StudioApp app(options);
    return app.run();
}

}  // namespace studio
