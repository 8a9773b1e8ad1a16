/*
 * Runs the studio window: one loop polls input, samples the source, hands its picture to an effect
 * that draws on its own thread and context, and shows the newest finished output with the panels
 * around it. PlayClock decides which source frame is wanted, FramePump supplies it, and LiveEffect
 * takes it and gives back a texture that the window, the projector and the recorder share.
 * Controls edit the parameter model first, and the resulting changes are then sent to the effect.
 * The order inside the loop matters, because drawing uses the output acquired earlier in the same
 * pass and each reader reports when it is done with it. Argument parsing and the entry point stand
 * at the end.
 */
#include "tools/studio/Studio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <unistd.h>

#include "gl/GL.h"
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui_stdlib.h>

#include "tools/render/ImageFiles.h"
#include "tools/render/PresetFile.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"
#include "tools/studio/BeatClock.h"
#include "tools/studio/FramePump.h"
#include "tools/studio/LiveEffect.h"
#include "tools/studio/PlayClock.h"
#include "tools/studio/Projector.h"
#include "tools/studio/Recorder.h"
#include "tools/studio/RenderTask.h"
#include "tools/studio/UiProbe.h"

namespace studio {

namespace {

// drawUi subtracts these fixed sizes from the window and gives the rest to the picture. A 1480x860
// window leaves 1480 - 340 - 390 = 750 pixels across and 860 - 130 = 730 down.
constexpr float kLeftPanelWidth = 340.0f;
constexpr float kRightPanelWidth = 390.0f;
constexpr float kLogHeight = 130.0f;
// Beyond this the oldest lines go first. Both places that append to the log apply the limit.
constexpr int kMaxLogLines = 500;
// The window redraws at most this often; a faster loop would only burn the shared CPU.
constexpr double kMaxLoopRate = 60.0;

// One entry of the "Output size" list. The zeros are resolved to real pixels in ensureInstance,
// but startRender passes them on as they are.
struct SizeChoice {
    const char* label;
    int width, height;  // 0: the source's size
};
// sizeChoice_ is an index into this table and starts at 0, so the source-size entry has to stay
// first.
constexpr SizeChoice kSizes[] = {
    {"Source size", 0, 0}, {"1920x1080", 1920, 1080}, {"1280x720", 1280, 720}, {"960x540", 960, 540},
    {"768x576", 768, 576}, {"640x360", 640, 360},     {"320x240", 320, 240},
};
// Without a source and without a chosen size the effect draws at this size.
constexpr int kNoSourceWidth = 1280, kNoSourceHeight = 720;

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so playback, tempo and rates can all
// be measured with it.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Plugin text shown through a widget's format argument: every '%' doubled so it is printed, never
// interpreted.
std::string literalFormat(const std::string& text) {
    // For example "50%" becomes "50%%", which a slider prints as 50%. Undoubled, the percent sign
    // would start a conversion and could read an argument that was never passed.
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// The format must take exactly one double. Text longer than 63 characters is cut by snprintf
// rather than overflowing the buffer.
std::string formatFloat(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Premultiplied pictures need their own blend factors; ImGui's are for straight alpha.
void premultipliedBlend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

// One key press waiting in keys_, stored by the GLFW callback and acted on later by handleKeys.
struct KeyEvent {
    int key;
    int mods;
};

// Recordings without a source rate (live inputs, no input) are written at this rate.
constexpr double kRecordFallbackFps = 30.0;

// Holds all state of one studio session. Its methods run on the thread that owns the window; the
// effect thread is reached through preview_. Member order matters in one place: preview_ is given
// a callback that reads start_, so start_ is declared, and therefore initialised, before it.
class StudioApp {
public:
    explicit StudioApp(const StudioOptions& options) : options_(options) {}
    // Returns 1 when no window could be created and 0 after a normal close.
    int run();

private:
    bool createWindow();
    void destroyWindow();
    void loadPlugin(const std::string& path);
    void openSource(const SourceRequest& request);
    void openPath(const std::string& path);
    void pumpFrames(double now);
    void simulateWithoutSource(bool none);
    void ensureInstance();
    void followEffect();
    void toggleProjector();
    void toggleRecording(double now);
    void checkRecording(double now);
    void handleKeys(double now);
    void selectLook(int number);
    void savePng();
    void loadPreset(const std::string& path);
    void savePreset(const std::string& path);
    void startRender();
    void toggleFullscreen();
    void message(const std::string& text, bool isError);
    void collectLogs();

    void drawUi(double now);
    void drawStudioPanel(double now);
    void drawSourceSection();
    void drawBeatSection(double now);
    void drawViewSection();
    void drawPresetSection();
    void drawRenderSection();
    void drawLiveSection(double now);
    void drawParameterPanel();
    void drawControl(const Control& c);
    void drawView(const ImVec2& pos, const ImVec2& size);
    void drawLog(const ImVec2& pos, const ImVec2& size);

    static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void dropCallback(GLFWwindow* window, int count, const char** paths);

    StudioOptions options_;
    GLFWwindow* window_ = nullptr;
    GLFWwindow* effectWindow_ = nullptr;  // hidden: only its GL context, for the effect thread
    std::string glRenderer_;
    UiProbe probe_;
    Clock::time_point start_ = Clock::now();
    double now() const { return secondsSince(start_); }

    // The effect is given the same time base as the window loop, so times from either side can be
    // compared directly.
    LiveEffect preview_{[this] { return now(); }};
    // What followEffect acquired in this pass. A zero texture means there is no picture yet, and
    // the view, the projector and the recorder's start use this one copy.
    EffectThread::Output output_;
    // The last error seen from the effect, kept so that an error that persists is reported once
    // and not on each pass.
    std::string effectError_;
    PlayClock clock_;
    // The folder rate outlives the source: the panel changes it here and openSource copies it into
    // the next request.
    double folderFps_ = FramePump::kImageFolderFps;
    Projector projector_;
    // Counts from 0, while the command line, the messages and the probe count monitors from 1.
    int projectorChoice_ = 0;
    Recorder recorder_;
    // The studio's own view of whether a recording is on. It can differ from
    // recorder_.recording(), and that difference is how checkRecording notices a recording that
    // ended by itself.
    bool recordingStarted_ = false;
    std::string recordField_;
    std::string pluginError_;
    // Never null: it starts as a pump with nothing open and is replaced only by one that opened
    // successfully, so callers test isOpen() and not the pointer.
    std::unique_ptr<FramePump> pump_ = std::make_unique<FramePump>();
    // The selected radio button. It may differ from the kind of source that is playing until
    // "Open" is pressed.
    SourceKind sourceChoice_ = SourceKind::VideoFile;
    std::string sourceField_;
    render::RgbaImage frame_;
    // Index of the last frame handed to the effect, counted from 0, or -1 before the first one.
    // The panel shows it plus one.
    long frameIndex_ = -1;
    // The slider's own int copy of the frame index, overwritten whenever a new frame arrives.
    int scrubFrame_ = 0;
    std::string sourceError_;
    bool simulated_ = false;  // "Detect" was switched to "Simulated" for want of a source
    // The "Detect" label to put back; meaningful only while simulated_ is true.
    std::string previousDetect_;

    BeatClock beat_;
    int sizeChoice_ = 0;
    int fitView_ = 1;  // 1: fit to the window, 0: one output pixel per screen pixel
    bool checkerboard_ = true;
    unsigned checkerTexture_ = 0;
    bool fullscreen_ = false;
    // Position x, y and then width, height of the window before it went full screen.
    int windowedPos_[4] = {0, 0, 0, 0};
    // Asks ensureInstance for a resize even if the size did not change, as after loading a plugin
    // or opening another source.
    bool needInstance_ = true;

    std::string presetField_;
    std::string renderField_;
    RenderTask render_;

    std::deque<std::string> log_;
    std::string banner_;  // the latest message, shown over the picture
    // Colours the banner and also protects it: while this is set and the banner is not empty,
    // ordinary news cannot replace it.
    bool bannerIsError_ = false;
    std::deque<KeyEvent> keys_;

    // Rates, over half a second: the window's frames, the source frames handed to the effect.
    double statsStart_ = 0.0;
    // Reset with each half-second reading, whereas windowFrames_ and sourceFrames_ run on to the
    // end for the --stats summary.
    int statsFrames_ = 0, statsSourceFrames_ = 0;
    double fps_ = 0.0, sourceFps_ = 0.0;
    // A snapshot taken once per pass, so the readout and the probe show the same numbers.
    EffectThread::Stats effect_;
    long windowFrames_ = 0;
    long sourceFrames_ = 0;
    // Negative until the effect has delivered its first picture. The closing statistics start
    // there, which keeps start-up time out of the averages.
    double firstFrameAt_ = -1.0;
    long firstFrameEffect_ = 0;
    int shotNumber_ = 0;
};

// Sets up in a fixed order, loops until the window is asked to close, then shuts down in the order
// the shared GL objects need. If createWindow fails it has already cleaned up after itself, so
// nothing more is undone here.
int StudioApp::run() {
    if (!createWindow()) return 1;
    probe_.setPath(options_.probePath);
    presetField_ = options_.presetPath.empty() ? "studio-preset.json" : options_.presetPath;
    renderField_ = options_.renderPath;
    recordField_ = options_.recordPath;
    folderFps_ = options_.folderFps;
    preview_.setExtraDelay(options_.effectDelay);
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
        if (kSizes[i].width == options_.outputWidth && kSizes[i].height == options_.outputHeight) sizeChoice_ = i;

    // The plugin goes first because opening a source, or none, may switch its "Detect" control.
    // The preset is applied after both, so its values win over that switch.
    loadPlugin(options_.pluginPath);
    if (!options_.source.empty())
        openPath(options_.source);
    else
        openSource(SourceRequest{});
    if (!options_.presetPath.empty() && preview_.loaded()) loadPreset(options_.presetPath);
    // Monitor numbers on the command line start at 1, so --projector 2 selects index 1, and 0
    // leaves the projector closed.
    if (options_.projectorMonitor > 0) {
        projectorChoice_ = options_.projectorMonitor - 1;
        toggleProjector();
    }

    statsStart_ = now();
    while (!glfwWindowShouldClose(window_)) {
        // Taken before the events are polled so that time spent in callbacks, such as opening a
        // dropped file, counts towards this pass when the sleep is worked out.
        const double loopStart = this->now();
        glfwPollEvents();
        // One time value serves the whole pass, so a key, the wanted frame and the beat lamps
        // agree. It hides the method of the same name, hence this->now() further down.
        const double now = this->now();
        // Keys come first so that a pause or look change already counts in this pass. Frames are
        // pumped before the instance is checked, the output is acquired before anything draws it,
        // and the logs are collected before the log panel is built.
        handleKeys(now);
        pumpFrames(now);
        ensureInstance();
        followEffect();
        checkRecording(now);
        collectLogs();

        // Both backends have to prepare their input and display size before ImGui::NewFrame reads
        // them.
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        drawUi(now);
        ImGui::Render();
        int fbw = 0, fbh = 0;
        // The framebuffer can have more pixels than the window has units on scaled displays, so
        // the viewport uses this size and not the window's.
        glfwGetFramebufferSize(window_, &fbw, &fbh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fbw, fbh);
        glClearColor(0.08f, 0.09f, 0.10f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // The window's reads of the output are fenced before the effect may draw into it again.
        preview_.readDone(0);
        glfwSwapBuffers(window_);
        // Reader 0 is the control window and reader 1 the projector. Each reports its own end of
        // reading, since both draw from the same output texture.
        if (projector_.isOpen()) {
            projector_.draw(output_.texture, output_.width, output_.height);
            preview_.readDone(1);
            // The next pass expects the control window's context to be current for ImGui and every
            // other GL call made here.
            glfwMakeContextCurrent(window_);
        }
        probe_.endFrame();

        ++statsFrames_;
        ++windowFrames_;
        // The count is divided by the time that really passed and not by 0.5. With 30 frames in
        // 0.5 s the readout shows 60, with 30 frames in 0.6 s it shows 50.
        if (now - statsStart_ >= 0.5) {
            fps_ = statsFrames_ / (now - statsStart_);
            sourceFps_ = statsSourceFrames_ / (now - statsStart_);
            statsStart_ = now;
            statsFrames_ = statsSourceFrames_ = 0;
        }
        // Measured from the creation of the application object, so start-up counts towards the
        // limit. The pass is finished before the loop sees the close request.
        if (options_.quitAfter > 0 && now >= options_.quitAfter) glfwSetWindowShouldClose(window_, GLFW_TRUE);
        // A pass may take 1/60 s, about 16.7 ms. One that took 10 ms sleeps for the remaining 6.7
        // ms, and one that already waited longer in the buffer swap does not sleep.
        const double spare = 1.0 / kMaxLoopRate - (this->now() - loopStart);
        if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
    }
    // Without a first picture firstFrameAt_ is -1 and max() turns it into 0, but the condition
    // below then skips the summary altogether.
    const double elapsed = now() - std::max(0.0, firstFrameAt_);
    if (options_.stats && firstFrameAt_ >= 0 && elapsed > 0) {
        const EffectThread::Stats effect = preview_.stats();
        // Frames counted up to the first picture are left out so that this count covers the same
        // span as elapsed. The milliseconds per frame are averaged over all effect frames instead.
        const long effectFrames = effect.frames - firstFrameEffect_;
        std::printf(
            "studio: window %.1f fps, effect %.1f fps (%.1f ms a frame), source %.1f fps, over %.1f s at "
            "%dx%d\n",
            windowFrames_ / elapsed, effectFrames / elapsed,
            effect.frames ? 1000.0 * effect.totalSeconds / static_cast<double>(effect.frames) : 0.0,
            sourceFrames_ / elapsed, elapsed, preview_.width(), preview_.height());
    }
    // A running recording is ended first, while the effect thread and the GL contexts still exist,
    // so its result can still be reported through the normal path.
    if (recordingStarted_) toggleRecording(now());
    // This only raises the task's cancel flag and returns at once.
    render_.cancel();
    pump_->close();
    destroyWindow();
    return 0;
}

// Builds everything that needs a display: GLFW, the main window, GL functions, the effect thread
// with its hidden window, callbacks, ImGui and the checkerboard. Each early failure undoes the
// steps before it and returns false, so a caller must not call destroyWindow after a false result.
bool StudioApp::createWindow() {
    // GLFW allows this callback before glfwInit, which means a failed initialisation is explained
    // on stderr too.
    glfwSetErrorCallback([](int, const char* description) {
        std::fputs("sentrylume-studio: GLFW: ", stderr);
        std::fputs(description ? description : "unknown error", stderr);
        std::fputc('\n', stderr);
    });
    if (!glfwInit()) {
        std::fputs("sentrylume-studio: cannot open a window (no display?)\n", stderr);
        return false;
    }
    // The 4.1 core profile has to match the "#version 410 core" given to ImGui's renderer below.
    // Forward compatibility is what macOS demands for core contexts.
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
    // The context must be current before glewInit, which looks up GL functions through it.
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(1);
    // Lets GLEW load entry points on a core profile even where its extension check would leave
    // them out.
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
    effectWindow_ = glfwCreateWindow(16, 16, "Sentrylume effect", nullptr, window_);
    // Window hints stay in force until changed, so without this a window created later would start
    // hidden as well.
    glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
    std::string threadError;
    // The first callback binds the hidden window's context and tells whether that took effect; the
    // second releases it. A GL context can be current in only one thread at a time, so this one is
    // never made current here.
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
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    glRenderer_ = std::string(renderer ? reinterpret_cast<const char*>(renderer) : "?") + " / OpenGL " +
                  (version ? reinterpret_cast<const char*>(version) : "?");

    // Set before the callbacks are installed, because they find the application through this
    // pointer and ignore events when it is null.
    glfwSetWindowUserPointer(window_, this);
    // Installed before ImGui's, which calls them after its own.
    glfwSetKeyCallback(window_, keyCallback);
    glfwSetDropCallback(window_, dropCallback);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the layout is fixed; nothing to remember
    // FreeType builds the font atlas: the effect linked in for "Render…" brings its own
    // stb_truetype, whose definitions would otherwise replace the ones Debian's ImGui was built
    // against (their rectangle records differ) and break the atlas.
    ImGui::GetIO().Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0.0f;
    // The true argument makes the backend install its own callbacks and chain to the ones already
    // set. Installing keyCallback after this point would cut ImGui off from the keyboard.
    ImGui_ImplGlfw_InitForOpenGL(window_, true);
    ImGui_ImplOpenGL3_Init("#version 410 core");

    // Two rows of two opaque pixels, light-dark and dark-light. Nearest filtering keeps the edges
    // sharp when enlarged, and repeat wrapping lets one quad tile the pattern over any picture
    // size.
    const std::uint8_t light = 150, dark = 90;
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

// Takes things down in reverse dependency. The projector and the effect thread stop while the
// windows whose contexts they use still exist, the texture and ImGui's GL objects go while the
// main context is alive, and GLFW ends last.
void StudioApp::destroyWindow() {
    projector_.close();
    preview_.stop();
    // Only after preview_.stop(): GLFW forbids destroying a window whose context is current in
    // another thread.
    if (effectWindow_) glfwDestroyWindow(effectWindow_);
    effectWindow_ = nullptr;
    if (checkerTexture_) glDeleteTextures(1, &checkerTexture_);
    checkerTexture_ = 0;
    // The backends shut down before the ImGui context, which they still use while cleaning up.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window_);
    glfwTerminate();
    window_ = nullptr;
}

// Serves both the control window and the projector window. Only the initial press is queued, so
// holding a key does not repeat its action and releases do nothing.
void StudioApp::keyCallback(GLFWwindow* window, int key, int, int action, int mods) {
    auto* app = static_cast<StudioApp*>(glfwGetWindowUserPointer(window));
    if (app && action == GLFW_PRESS) app->keys_.push_back(KeyEvent{key, mods});
}

// Opens just the first of several dropped files. It runs inside glfwPollEvents, and GLFW's path
// array is valid only during the call, so the path is used at once and not queued as keys are.
void StudioApp::dropCallback(GLFWwindow* window, int count, const char** paths) {
    auto* app = static_cast<StudioApp*>(glfwGetWindowUserPointer(window));
    if (app && count > 0 && paths[0]) app->openPath(paths[0]);
}

// Puts text in the log each time and in the banner when allowed. If "disk full" was an error and
// "saved preset" follows, the banner keeps the first while the log gets both, the error with its
// "error: " prefix.
void StudioApp::message(const std::string& text, bool isError) {
    // An error stays over the picture until it is closed or another error comes; news that
    // follows it only goes to the log.
    if (isError || !bannerIsError_ || banner_.empty()) {
        banner_ = text;
        bannerIsError_ = isError;
    }
    log_.push_back((isError ? "error: " : "") + text);
    while (log_.size() > kMaxLogLines) log_.pop_front();
}

// Moves what the effect has logged since the last pass into the studio's log. These lines never
// reach the banner.
void StudioApp::collectLogs() {
    for (const std::string& line : Preview::takeLogs()) {
        log_.push_back("effect: " + line);
        while (log_.size() > kMaxLogLines) log_.pop_front();
    }
}

// On failure the reason stays in pluginError_, which the studio panel and the empty view display.
// On success only a flag is set; the instance itself is requested by ensureInstance in the loop.
void StudioApp::loadPlugin(const std::string& path) {
    std::string error;
    if (!preview_.load(path, error)) {
        pluginError_ = error;
        message(error, true);
        return;
    }
    pluginError_.clear();
    needInstance_ = true;
    message("loaded " + preview_.pluginName() + " from " + path, false);
}

// Lets the path itself decide the kind of source. An unusable path still goes into the text field,
// where the user can correct it, and the current source is left alone.
void StudioApp::openPath(const std::string& path) {
    std::string error;
    SourceRequest request = classifySource(path, error);
    if (request.kind == SourceKind::None) {
        sourceField_ = path;
        message(error, true);
        return;
    }
    openSource(request);
}

// Completes the request with the live size and folder rate, then swaps the source. The text field
// and the radio choice change before the attempt, so they show what was asked for even if opening
// fails.
void StudioApp::openSource(const SourceRequest& raw) {
    SourceRequest request = raw;
    request.liveWidth = options_.liveWidth;
    request.liveHeight = options_.liveHeight;
    request.folderFps = folderFps_;
    sourceField_ = request.path;
    if (request.kind != SourceKind::None) sourceChoice_ = request.kind;
    // A source that cannot be opened leaves the current one playing.
    std::string error;
    // The new pump is opened beside the old one, and only success reaches the assignment below,
    // which destroys the old pump.
    auto next = std::make_unique<FramePump>();
    if (!next->open(request, error)) {
        message(error, true);
        return;
    }
    pump_ = std::move(next);
    sourceError_.clear();
    // Everything tied to the old source is reset together: the frame index, the slider, the clock
    // with the new rate and length, and the effect's input. A leftover index or time would refer
    // to a clip that is gone.
    frameIndex_ = -1;
    scrubFrame_ = 0;
    clock_.reset(pump_->fps(), pump_->frameCount(), now());
    preview_.dropInput();
    needInstance_ = true;
    // Must come before the message, which reads simulated_ to choose its wording.
    simulateWithoutSource(request.kind == SourceKind::None);
    if (request.kind == SourceKind::None) {
        sourceChoice_ = SourceKind::None;
        message(simulated_ ? "no source: the effect shows simulated targets" : "no source", false);
    } else {
        message("opened " + request.path + " (" + std::to_string(pump_->width()) + "x" +
                    std::to_string(pump_->height()) + ")",
                false);
    }
}

// Without input there is nothing to detect: like the render tool, the studio then switches
// "Detect" to "Simulated" (when the effect has both) and puts the earlier choice back when a
// source opens, unless the user picked another one meanwhile.
void StudioApp::simulateWithoutSource(bool none) {
    // An effect without this control is left alone, which also covers the case where no effect has
    // provided one.
    const Control* detect = preview_.model().find(render::kDetectParam);
    if (!detect) return;
    std::vector<ParamChange> changes;
    // The flag keeps a second "None" from saving "Simulated" over the remembered choice. It
    // becomes true only when setOption succeeds, so an effect without that option has nothing to
    // restore later.
    if (none && !simulated_) {
        previousDetect_ = preview_.model().optionLabel(*detect);
        simulated_ = preview_.model().setOption(*detect, render::kSimulatedDetect, changes);
    } else if (!none && simulated_) {
        // If "Detect" went from "Faces" to "Simulated" here and still says "Simulated", "Faces"
        // comes back. If the user has since chosen something else, that choice stays and only the
        // flag is cleared.
        if (preview_.model().optionLabel(*detect) == render::kSimulatedDetect)
            preview_.model().setOption(*detect, previousDetect_, changes);
        simulated_ = false;
    }
    preview_.send(changes);
}

// A file or folder is sampled at the clock's time: frames the effect is too slow for are dropped,
// so the clip keeps its speed. A live input gives its newest frame.
void StudioApp::pumpFrames(double now) {
    if (!pump_->isOpen()) return;
    // Compared with the last reported text, so a pump that keeps returning the same error fills
    // neither the log nor the banner on each pass.
    const std::string error = pump_->error();
    if (!error.empty() && error != sourceError_) {
        sourceError_ = error;
        message(error, true);
    }
    // The frame count is passed on each time so that the clock's range follows what the pump
    // currently reports. The wanted frame is named before take() below asks for a finished one.
    if (pump_->kind() != SourceKind::Live) {
        clock_.setFrameCount(pump_->frameCount());
        pump_->want(clock_.frame(now));
    }
    long index = 0;
    // No new frame is the normal case when the window runs faster than the source; the effect then
    // keeps the picture it has.
    if (!pump_->take(frame_, index)) return;
    preview_.input(std::move(frame_));
    // A moved-from image has no dependable contents, so the member is set back to an empty one
    // before take() uses it again.
    frame_ = render::RgbaImage();
    frameIndex_ = index;
    // Makes the slider follow playback and settle on the frame that was really delivered after a
    // seek.
    scrubFrame_ = static_cast<int>(index);
    ++sourceFrames_;
    ++statsSourceFrames_;
}

// Works out the output size on each pass and asks for a resize only when something requires it.
// Callers elsewhere just change sizeChoice_ or set needInstance_ and leave the rest to this.
void StudioApp::ensureInstance() {
    if (!preview_.loaded()) return;
    int w = kSizes[sizeChoice_].width, h = kSizes[sizeChoice_].height;
    // With "Source size" a 1920x1080 clip gives 1920x1080. With nothing open, or while the pump
    // still reports no size, 1280x720 is used, and the next pass corrects it once the size is
    // known.
    if (w == 0) {
        w = pump_->isOpen() && pump_->width() > 0 ? pump_->width() : kNoSourceWidth;
        h = pump_->isOpen() && pump_->height() > 0 ? pump_->height() : kNoSourceHeight;
    }
    // The usual exit. Without it the effect would be told to resize about sixty times a second.
    if (!needInstance_ && preview_.hasInstance() && w == preview_.width() && h == preview_.height()) return;
    needInstance_ = false;
    preview_.resize(w, h);
}

// What the effect thread finished since the last window frame, and what it is told every frame.
void StudioApp::followEffect() {
    // Passes on the tempo before fetching results. The output is acquired once here and then
    // reused by the view, the projector and a recording's start, so they all see the same frame
    // and size.
    preview_.beat(beat_);
    output_ = preview_.acquire();
    effect_ = preview_.stats();
    // Fixes the starting point for the closing statistics: the time and the effect's frame count
    // at the first picture.
    if (output_.texture && firstFrameAt_ < 0) {
        firstFrameAt_ = now();
        firstFrameEffect_ = effect_.frames;
    }
    const std::string error = preview_.error();
    // A cleared error is stored as well, so the same text appearing again later counts as new and
    // is reported again.
    if (error != effectError_) {
        effectError_ = error;
        if (!error.empty()) message(error, true);
    }
}

void StudioApp::toggleProjector() {
    // Closes an open projector, otherwise opens one on the chosen monitor. A failed open leaves
    // the studio running with only a message.
    if (projector_.isOpen()) {
        projector_.close();
        message("projector closed", false);
        return;
    }
    std::string error;
    if (!projector_.open(window_, projectorChoice_, error)) {
        message(error, true);
        return;
    }
    // Keys pressed while the projector has the pointer act as on the control window.
    glfwSetWindowUserPointer(projector_.window(), this);
    glfwSetKeyCallback(projector_.window(), keyCallback);
    message("projector on monitor " + std::to_string(projectorChoice_ + 1), false);
}

// Starts or stops, depending on recordingStarted_. It also serves as the ending for failed
// recordings and for closing the window, so there is one place where a recording is finished and
// its result reported.
void StudioApp::toggleRecording(double now) {
    std::string error;
    if (recordingStarted_) {
        // The recorder is detached from the effect before it is stopped, so no further frame is
        // handed to a recorder that is closing.
        preview_.record(nullptr);
        recordingStarted_ = false;
        // Read before stop() so that the message does not depend on what stopping does to the
        // count.
        const long frames = recorder_.frames();
        if (recorder_.stop(now, error))
            message("recorded " + recorder_.path() + " (" + std::to_string(frames) + " frames)", false);
        else
            message(error, true);
        return;
    }
    // The recording takes its size from the current output, so one has to exist.
    if (!output_.texture) {
        message("nothing to record yet", true);
        return;
    }
    // The source's own rate, so a recording of a clip plays at the clip's rate.
    const double fps = pump_->isOpen() && pump_->kind() != SourceKind::Live ? clock_.rate() : kRecordFallbackFps;
    // The rate is written as a whole number of thousandths: 29.97 becomes 29970/1000, and 30
    // becomes 30000/1000.
    const render::Rate rate{static_cast<std::int64_t>(std::llround(fps * 1000.0)), 1000};
    if (!recorder_.start(recordField_, output_.width, output_.height, rate, now, error)) {
        message(error, true);
        return;
    }
    // Only a recorder that started successfully is attached to the effect.
    recordingStarted_ = true;
    preview_.record(&recorder_);
    message("recording to " + recordField_, false);
}

// A recording that failed while it ran (a full disk, a new output size) ends with its reason.
void StudioApp::checkRecording(double now) {
    // The flag still says a recording is on while the recorder says it is not. toggleRecording
    // then takes its stop branch, and a stop() that fails supplies the reason shown.
    if (recordingStarted_ && !recorder_.recording()) toggleRecording(now);
}

// Empties the queue on each pass, including keys it does not know, so none is acted on late.
void StudioApp::handleKeys(double now) {
    const bool typing = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    while (!keys_.empty()) {
        const KeyEvent k = keys_.front();
        keys_.pop_front();
        // Tested before the typing check, so Ctrl+Q also closes the studio from within a text
        // field.
        if (k.key == GLFW_KEY_Q && (k.mods & GLFW_MOD_CONTROL)) {
            glfwSetWindowShouldClose(window_, GLFW_TRUE);
            continue;
        }
        if (typing) continue;  // the keys belong to the text field
        // Modifiers are ignored from here on. The digit keys become 0 to 6, and Escape acts only
        // in full screen, so it cannot close the window by accident.
        if (k.key == GLFW_KEY_SPACE)
            clock_.toggle(now);
        else if (k.key >= GLFW_KEY_1 && k.key <= GLFW_KEY_7)
            selectLook(k.key - GLFW_KEY_1);
        else if (k.key == GLFW_KEY_F)
            toggleFullscreen();
        else if (k.key == GLFW_KEY_S)
            savePng();
        else if (k.key == GLFW_KEY_T)
            beat_.tap(now);
        else if (k.key == GLFW_KEY_P)
            toggleProjector();
        else if (k.key == GLFW_KEY_R)
            toggleRecording(now);
        else if (k.key == GLFW_KEY_ESCAPE && fullscreen_)
            toggleFullscreen();
    }
}

// The number counts from 0. An effect whose "Look" has four entries ignores keys 5 to 7, and one
// without "Look" ignores them all.
void StudioApp::selectLook(int number) {
    const Control* look = preview_.model().find("Look");
    if (!look || number >= static_cast<int>(look->labels.size())) return;
    std::vector<ParamChange> changes;
    if (preview_.model().setOption(*look, look->labels[static_cast<std::size_t>(number)], changes))
        preview_.send(changes);
}

void StudioApp::toggleFullscreen() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!fullscreen_) {
        // Without a monitor or a video mode the window stays as it is and fullscreen_ stays false.
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode) return;
        // Has to be read before the switch, because afterwards GLFW reports the full-screen
        // position and size.
        glfwGetWindowPos(window_, &windowedPos_[0], &windowedPos_[1]);
        glfwGetWindowSize(window_, &windowedPos_[2], &windowedPos_[3]);
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
        fullscreen_ = true;
    } else {
        // A null monitor means windowed mode, where GLFW ignores the refresh rate, hence the 0.
        glfwSetWindowMonitor(window_, nullptr, windowedPos_[0], windowedPos_[1], windowedPos_[2], windowedPos_[3], 0);
        fullscreen_ = false;
    }
}

void StudioApp::savePng() {
    if (!preview_.hasInstance()) return;
    std::string path;
    // Looks for the first unused name. With studio-shot-001.png and 002 present the result is 003,
    // and since the counter is kept, the next shot goes on from there instead of searching from
    // the start.
    do {
        char name[64];
        std::snprintf(name, sizeof name, "studio-shot-%03d.png", ++shotNumber_);
        path = name;
    } while (::access(path.c_str(), F_OK) == 0 && shotNumber_ < 100000);
    render::RgbaImage image;
    std::string error;
    if (!preview_.readOutput(image)) {
        message("no output yet", true);
        return;
    }
    if (render::savePng(path, image, error))
        message("saved " + path, false);
    else
        message(error, true);
}

// An unreadable preset changes nothing. A readable one is applied as far as possible: the usable
// lines take effect even when others are reported as problems.
void StudioApp::loadPreset(const std::string& path) {
    render::PresetResult preset = render::readPreset(path);
    if (!preset.ok) {
        message(preset.error, true);
        return;
    }
    PresetApplied applied = preview_.model().applyAssignments(preset.assignments);
    preview_.send(applied.changes);
    if (applied.problems.empty()) {
        message("loaded preset " + path, false);
        return;
    }
    // Each problem is an error and replaces the banner in turn, while all of them stay in the log.
    // The summary is sent last so that it is the one left over the picture.
    for (const std::string& p : applied.problems) message(path + ": " + p, true);
    message("loaded preset " + path + " except " + std::to_string(applied.problems.size()) +
                " line(s) it could not use (see the log)",
            true);
}

// Saves the model's current values, which include edits already made in the panel.
void StudioApp::savePreset(const std::string& path) {
    std::string error;
    if (render::writePreset(path, preview_.model().toAssignments(), error))
        message("saved preset " + path, false);
    else
        message(error, true);
}

// Copies the current studio state into a settings object, so later edits do not affect a render
// that is under way. Without an open source the input path stays empty, which means rendering
// without input.
void StudioApp::startRender() {
    if (!preview_.loaded()) return;
    RenderSettings s;
    if (pump_->isOpen() && pump_->kind() == SourceKind::Live) {
        message("Render… takes a file or a folder; a live input cannot be rendered", true);
        return;
    }
    if (pump_->isOpen()) {
        s.inputPath = pump_->path();
    }
    s.outputPath = renderField_;
    // The table values are passed unresolved: 0 lets the render take the input's size, and the
    // preview's 1280x720 fallback is not used here.
    s.width = kSizes[sizeChoice_].width;
    s.height = kSizes[sizeChoice_].height;
    // A switched-off beat is passed as 0, although beat_ still has its tempo.
    s.bpm = beat_.enabled() ? beat_.bpm() : 0.0;
    s.values = preview_.model().toAssignments();
    if (!render_.start(s))
        message("a render is already running", true);
    else
        message("rendering " + s.outputPath + " in the background", false);
}

// ---- drawing ----

void StudioApp::drawUi(double now) {
    // Lays out the whole window afresh on each pass. Full screen shows the picture alone;
    // otherwise the panels take their fixed widths and the view and log share the middle.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    probe_.rect("window", 0, 0, display.x, display.y);
    int wx = 0, wy = 0;
    glfwGetWindowPos(window_, &wx, &wy);
    probe_.state("window-pos", std::to_string(wx) + " " + std::to_string(wy));
    if (fullscreen_) {
        drawView(ImVec2(0, 0), display);
    } else {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kLeftPanelWidth, display.y));
        drawStudioPanel(now);
        ImGui::SetNextWindowPos(ImVec2(display.x - kRightPanelWidth, 0));
        ImGui::SetNextWindowSize(ImVec2(kRightPanelWidth, display.y));
        drawParameterPanel();
        // Keeps the view at least one pixel in size when the window is narrower than the panels,
        // since a negative size would mean something else to ImGui.
        const float viewWidth = std::max(1.0f, display.x - kLeftPanelWidth - kRightPanelWidth);
        drawView(ImVec2(kLeftPanelWidth, 0), ImVec2(viewWidth, std::max(1.0f, display.y - kLogHeight)));
        drawLog(ImVec2(kLeftPanelWidth, display.y - kLogHeight), ImVec2(viewWidth, kLogHeight));
    }
    // State is reported after the panels were drawn, so the effects of a click in this pass are
    // already included.
    probe_.state("frame", std::to_string(frameIndex_));
    probe_.state("rendered", std::to_string(effect_.frames));
    probe_.state("window-frames", std::to_string(windowFrames_));
    probe_.state("window-fps", formatFloat("%.1f", fps_));
    probe_.state("source-fps", formatFloat("%.1f", sourceFps_));
    probe_.state("effect-ms", formatFloat("%.2f", effect_.effectMs));
    probe_.state("effect-fps", formatFloat("%.2f", effect_.effectFps));
    probe_.state("projector", projector_.isOpen() ? std::to_string(projector_.monitor() + 1) : "closed");
    if (projector_.isOpen()) {
        const int* r = projector_.shownRect();
        probe_.rect("projector", static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                    static_cast<float>(r[3]));
    }
    probe_.state("recording", recordingStarted_ ? "yes" : "no");
    probe_.state("playing", clock_.playing() ? "yes" : "no");
    probe_.state("fullscreen", fullscreen_ ? "yes" : "no");
    probe_.state("message", banner_);
    probe_.state("message-is-error", bannerIsError_ ? "yes" : "no");
    probe_.state("output-size", std::to_string(preview_.width()) + "x" + std::to_string(preview_.height()));
    probe_.state("bpm", formatFloat("%.2f", beat_.bpm()));
    probe_.state("beat", beat_.enabled() ? "on" : "off");
    // Indexed by the numeric value of RenderTask::State, so the order here must match Idle,
    // Running, Done, Failed, Cancelled.
    const char* renderState[] = {"idle", "running", "done", "failed", "cancelled"};
    probe_.state("render", renderState[static_cast<int>(render_.state())]);
    probe_.state("render-message", render_.message());
    if (const Control* look = preview_.model().find("Look")) probe_.state("look", preview_.model().optionLabel(*look));
    if (const Control* detect = preview_.model().find(render::kDetectParam))
        probe_.state("detect", preview_.model().optionLabel(*detect));
}

void StudioApp::drawStudioPanel(double now) {
    // The flags keep the user from moving or resizing the panel away from the place drawUi set
    // just before.
    ImGui::Begin("Studio", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (!pluginError_.empty())
        ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "No effect: %s", pluginError_.c_str());
    else
        ImGui::Text("Effect: %s", preview_.pluginName().c_str());
    if (ImGui::CollapsingHeader("Source", ImGuiTreeNodeFlags_DefaultOpen)) drawSourceSection();
    if (ImGui::CollapsingHeader("Beat", ImGuiTreeNodeFlags_DefaultOpen)) drawBeatSection(now);
    if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) drawViewSection();
    if (ImGui::CollapsingHeader("Preset", ImGuiTreeNodeFlags_DefaultOpen)) drawPresetSection();
    if (ImGui::CollapsingHeader("Render", ImGuiTreeNodeFlags_DefaultOpen)) drawRenderSection();
    if (ImGui::CollapsingHeader("Projector and recording", ImGuiTreeNodeFlags_DefaultOpen)) drawLiveSection(now);
    ImGui::Separator();
    ImGui::TextWrapped(
        "Keys: space play/pause, 1-7 looks, F full screen, S save PNG, T tap tempo, P projector, R record, "
        "Ctrl+Q quit. "
        "Drop a file on the window to open it.");
    ImGui::End();
}

void StudioApp::drawSourceSection() {
    int kind = static_cast<int>(sourceChoice_);
    ImGui::RadioButton("Video", &kind, static_cast<int>(SourceKind::VideoFile));
    // The probe records whichever widget was drawn last, so each such call has to follow its
    // widget directly, before SameLine brings in another.
    probe_.lastItem("source-video");
    ImGui::SameLine();
    ImGui::RadioButton("Images", &kind, static_cast<int>(SourceKind::ImageFolder));
    ImGui::SameLine();
    ImGui::RadioButton("Live", &kind, static_cast<int>(SourceKind::Live));
    ImGui::SameLine();
    ImGui::RadioButton("None", &kind, static_cast<int>(SourceKind::None));
    probe_.lastItem("source-none");
    sourceChoice_ = static_cast<SourceKind>(kind);
    const char* hint = sourceChoice_ == SourceKind::Live ? "/dev/video0 or lavfi:testsrc" : "path";
    ImGui::SetNextItemWidth(-60);
    const bool enter = ImGui::InputTextWithHint("##source", hint, &sourceField_, ImGuiInputTextFlags_EnterReturnsTrue);
    probe_.lastItem("source-path");
    ImGui::SameLine();
    // The button stands first in the condition on purpose: with "enter" first, the short-circuit
    // would skip drawing it in the pass where Enter is pressed.
    if (ImGui::Button("Open") || enter) {
        // A file or folder is opened as what it is; the choice matters for live inputs and none.
        SourceRequest r;
        r.kind = sourceChoice_;
        r.path = sourceField_;
        if (sourceChoice_ == SourceKind::None)
            openSource(SourceRequest{});
        else if (sourceField_.empty())
            message("type a path to open", true);
        else if (sourceChoice_ == SourceKind::Live)
            openSource(r);
        else
            openPath(sourceField_);
    }
    probe_.lastItem("source-open");

    // Checked after the "Open" handling, which may just have replaced the pump. The lines below
    // thus describe the new source.
    if (!pump_->isOpen()) {
        ImGui::TextDisabled(sourceChoice_ == SourceKind::None ? "No input: the effect runs on its own."
                                                              : "Nothing open.");
        return;
    }
    if (pump_->kind() == SourceKind::Live) {
        ImGui::Text("Live %dx%d, frame %ld", pump_->width(), pump_->height(), frameIndex_);
        return;
    }
    const double now = this->now();
    // Shown counting from 1, so index 0 reads "frame 1", and the -1 before the first frame reads
    // "frame 0".
    ImGui::Text("%dx%d at %.3g fps, frame %ld of %ld", pump_->width(), pump_->height(), clock_.rate(), frameIndex_ + 1,
                pump_->frameCount());
    if (ImGui::Button(clock_.playing() ? "Pause" : "Play")) clock_.toggle(now);
    probe_.lastItem("play");
    ImGui::SameLine();
    if (ImGui::Button("Step")) clock_.step(now);
    probe_.lastItem("step");
    if (pump_->kind() == SourceKind::ImageFolder) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(110);
        float fps = static_cast<float>(folderFps_);
        // Zero and negative rates are refused. An accepted one applies to the running clock at
        // once and is kept for folders opened later, without reopening this one.
        if (ImGui::InputFloat("fps", &fps, 1.0f, 5.0f, "%.2f") && fps > 0.0f) {
            folderFps_ = fps;
            clock_.setRate(fps, now);
        }
        probe_.lastItem("folder-fps");
    }
    const long count = pump_->frameCount();
    // A single picture, or a count that is not known, has nothing to scrub through. For 100 frames
    // the slider runs from 0 to 99.
    if (count > 1) {
        ImGui::SetNextItemWidth(-1);
        if (ImGui::SliderInt("##scrub", &scrubFrame_, 0, static_cast<int>(count - 1), "frame %d"))
            clock_.seek(scrubFrame_, now);
        probe_.lastItem("scrub");
    }
}

void StudioApp::drawBeatSection(double now) {
    // The box says "No beat", so it holds the inverse of the clock's enabled state. The tempo
    // controls are hidden while it is ticked.
    bool noBeat = !beat_.enabled();
    if (ImGui::Checkbox("No beat", &noBeat)) beat_.setEnabled(!noBeat);
    probe_.lastItem("no-beat");
    if (!beat_.enabled()) return;
    float bpm = static_cast<float>(beat_.bpm());
    ImGui::SetNextItemWidth(110);
    if (ImGui::InputFloat("BPM", &bpm, 1.0f, 10.0f, "%.1f")) beat_.setBpm(bpm, now);
    probe_.lastItem("bpm");
    ImGui::SameLine();
    if (ImGui::Button("Tap")) beat_.tap(now);
    probe_.lastItem("tap");
    ImGui::SameLine();
    // Four lamps, the current beat lit; the first of the bar brighter.
    const int current = beat_.beatInBar(now);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 4; ++i) {
        // Centres lie 9, 29, 49 and 69 pixels from the cursor. With a radius of 7 the last lamp
        // ends at 76, inside the 80 pixels reserved below.
        const ImVec2 centre(at.x + 9.0f + i * 20.0f, at.y + ImGui::GetFrameHeight() * 0.5f);
        const ImU32 lit = i == 0 ? IM_COL32(255, 200, 60, 255) : IM_COL32(80, 220, 255, 255);
        draw->AddCircleFilled(centre, 7.0f, i == current ? lit : IM_COL32(60, 60, 70, 255));
    }
    // Shapes added to a draw list take no space in the layout. This empty item reserves it and
    // gives the probe something to report.
    ImGui::Dummy(ImVec2(80, ImGui::GetFrameHeight()));
    probe_.lastItem("beat-lamps");
}

void StudioApp::drawViewSection() {
    ImGui::SetNextItemWidth(150);
    // Choosing an entry only stores its index; ensureInstance sees the different size on the next
    // pass and resizes the effect.
    if (ImGui::BeginCombo("Output size", kSizes[sizeChoice_].label)) {
        for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
            if (ImGui::Selectable(kSizes[i].label, i == sizeChoice_)) sizeChoice_ = i;
        ImGui::EndCombo();
    }
    probe_.lastItem("output-size");
    ImGui::RadioButton("Fit", &fitView_, 1);
    ImGui::SameLine();
    ImGui::RadioButton("1:1", &fitView_, 0);
    ImGui::SameLine();
    ImGui::Checkbox("Checkerboard", &checkerboard_);
    // The effect's real time per frame (until its fence passed), beside the rates it is fed at and
    // shown at.
    ImGui::Text("%dx%d  window %.0f fps", preview_.width(), preview_.height(), fps_);
    ImGui::Text("effect %.1f ms (%.1f fps)  source %.1f fps", effect_.effectMs, effect_.effectFps, sourceFps_);
    probe_.lastItem("readout");
    // Driver text is printed through "%s" so that a percent sign in it is not taken as a
    // conversion.
    ImGui::TextWrapped("%s", glRenderer_.c_str());
}

void StudioApp::drawPresetSection() {
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##preset", &presetField_);
    probe_.lastItem("preset-path");
    if (ImGui::Button("Load preset")) loadPreset(presetField_);
    probe_.lastItem("preset-load");
    ImGui::SameLine();
    if (ImGui::Button("Save preset")) savePreset(presetField_);
    probe_.lastItem("preset-save");
}

void StudioApp::drawRenderSection() {
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##render", &renderField_);
    probe_.lastItem("render-path");
    // Read once, because the task runs in the background and its state could change between two
    // tests within one pass.
    const RenderTask::State state = render_.state();
    if (state == RenderTask::State::Running) {
        const float p = render_.progress();
        // While the length is unknown, progress is -1: the bar stays empty and says "rendering".
        // With a null text ImGui prints the percentage itself, so 0.5 reads 50%.
        ImGui::ProgressBar(p < 0 ? 0.0f : p, ImVec2(-70, 0), p < 0 ? "rendering" : nullptr);
        probe_.lastItem("render-progress");
        ImGui::SameLine();
        // Cancelling is a request, so the bar and this button remain until the task itself reports
        // another state.
        if (ImGui::Button("Cancel")) render_.cancel();
        probe_.lastItem("render-cancel");
    } else {
        if (ImGui::Button("Render...")) startRender();
        probe_.lastItem("render-start");
        if (state != RenderTask::State::Idle) ImGui::TextWrapped("%s", render_.message().c_str());
    }
}

void StudioApp::drawLiveSection(double now) {
    // The list is read on each pass, so monitors may come and go. A choice beyond its end falls
    // back to 0, and an empty list is tested before indexing.
    const std::vector<std::string> monitors = Projector::monitors();
    if (projectorChoice_ >= static_cast<int>(monitors.size())) projectorChoice_ = 0;
    ImGui::SetNextItemWidth(-90);
    if (ImGui::BeginCombo("##monitor", monitors.empty() ? "no monitor" : monitors[projectorChoice_].c_str())) {
        for (int i = 0; i < static_cast<int>(monitors.size()); ++i)
            if (ImGui::Selectable(monitors[i].c_str(), i == projectorChoice_)) projectorChoice_ = i;
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button(projector_.isOpen() ? "Close" : "Project")) toggleProjector();
    probe_.lastItem("projector-toggle");
    ImGui::SetNextItemWidth(-90);
    ImGui::InputText("##record", &recordField_);
    probe_.lastItem("record-path");
    ImGui::SameLine();
    if (ImGui::Button(recordingStarted_ ? "Stop" : "Record")) toggleRecording(now);
    probe_.lastItem("record");
    if (recordingStarted_) ImGui::Text("recording: %ld frames", recorder_.frames());
}

// Draws one collapsible section per group of the effect's parameters. Each Begin needs its End,
// including on the early return without an effect.
void StudioApp::drawParameterPanel() {
    ImGui::Begin("Parameters", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (!preview_.loaded()) {
        ImGui::TextWrapped("No effect loaded.");
        ImGui::End();
        return;
    }
    if (ImGui::Button("Reset all")) preview_.send(preview_.model().resetAll());
    probe_.lastItem("reset-all");
    ParamModel& model = preview_.model();
    for (std::size_t g = 0; g < model.groups().size(); ++g) {
        const ControlGroup& group = model.groups()[g];
        const std::string title = group.name.empty() ? std::string("Other") : group.name;
        // The group's number is part of the widget IDs, so two groups with the same title, such as
        // two shown as "Other", open and close separately.
        ImGui::PushID(static_cast<int>(g));
        const bool open = ImGui::CollapsingHeader(title.c_str(), g == 0 ? ImGuiTreeNodeFlags_DefaultOpen : 0);
        probe_.lastItem("group " + title);
        if (open)
            for (std::size_t i : group.controls) drawControl(model.controls()[i]);
        ImGui::PopID();
    }
    ImGui::End();
}

// Draws one row: name, widget by kind, reset button. The model is updated by each edit and returns
// the changes; they are gathered and sent to the effect together at the end.
void StudioApp::drawControl(const Control& c) {
    ParamModel& model = preview_.model();
    // Most widgets here share the label "##v" or "R", so the index of the control's first
    // parameter is what keeps their IDs apart.
    ImGui::PushID(static_cast<int>(c.index[0]));
    std::vector<ParamChange> changes;
    const float labelWidth = 120.0f;
    // Room for the square reset button and the gap before it, taken off the widget's width so that
    // both fit on the row.
    const float resetWidth = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(c.name.c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c.name.c_str());
    ImGui::SameLine(labelWidth);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - resetWidth);
    // The effect's own text for the value, used as the slider's format. With its percent signs
    // doubled it holds no conversion, so the sliders print this text and not the number.
    const std::string shown = literalFormat(preview_.display(c.index[0]));
    switch (c.kind) {
        case ControlKind::Slider: {
            float v = model.value(c.index[0]);
            // Without the last flag ImGui would round the value to the precision of its format,
            // and the format here is free text.
            if (ImGui::SliderFloat("##v", &v, c.minValue, c.maxValue, shown.c_str(), ImGuiSliderFlags_NoRoundToFormat))
                changes.push_back(model.set(c.index[0], v));
            break;
        }
        case ControlKind::Integer: {
            // Rounded and not cut, so a stored 2.9999 shows as 3 and does not drop to 2.
            int v = static_cast<int>(std::lround(model.value(c.index[0])));
            if (ImGui::SliderInt("##v", &v, static_cast<int>(c.minValue), static_cast<int>(c.maxValue), shown.c_str()))
                changes.push_back(model.set(c.index[0], static_cast<float>(v)));
            break;
        }
        case ControlKind::Toggle: {
            bool v = model.value(c.index[0]) > 0.5f;
            if (ImGui::Checkbox("##v", &v)) changes.push_back(model.set(c.index[0], v ? 1.0f : 0.0f));
            break;
        }
        case ControlKind::Option: {
            const std::string current = model.optionLabel(c);
            // When the value matches no label, the effect's display text is shown so the box is
            // not blank.
            if (ImGui::BeginCombo("##v", current.empty() ? shown.c_str() : current.c_str())) {
                for (const std::string& label : c.labels)
                    if (ImGui::Selectable(label.c_str(), label == current)) model.setOption(c, label, changes);
                ImGui::EndCombo();
            }
            break;
        }
        case ControlKind::Tristate: {
            const std::string current = model.optionLabel(c);
            for (std::size_t i = 0; i < c.labels.size(); ++i) {
                if (i) ImGui::SameLine();
                if (ImGui::RadioButton(c.labels[i].c_str(), current == c.labels[i]))
                    model.setOption(c, c.labels[i], changes);
                probe_.lastItem("param " + c.name + " " + c.labels[i]);
            }
            break;
        }
        case ControlKind::Colour: {
            // A colour consists of three separate parameters, one index for each channel.
            float rgb[3] = {model.value(c.index[0]), model.value(c.index[1]), model.value(c.index[2])};
            // Typed numbers can leave the 0 to 1 range, so each channel is clamped: 1.3 becomes 1.
            // All three are sent even if only one was edited.
            if (ImGui::ColorEdit3("##v", rgb, ImGuiColorEditFlags_Float))
                for (int k = 0; k < 3; ++k) changes.push_back(model.set(c.index[k], std::clamp(rgb[k], 0.0f, 1.0f)));
            break;
        }
        case ControlKind::Text: {
            std::string text = model.text(c.index[0]);
            if (ImGui::InputText("##v", &text)) changes.push_back(model.setText(c.index[0], text));
            break;
        }
        case ControlKind::Event:
            if (ImGui::Button("Trigger")) {
                // An event fires on the change to 1 and is ready again at 0.
                changes.push_back(model.set(c.index[0], 1.0f));
                // Both changes go out in one batch in this order, so the model is back at 0 and
                // the next click is again a change to 1.
                changes.push_back(model.set(c.index[0], 0.0f));
            }
            break;
    }
    // Must come before the reset button, which would otherwise be the last item. The tristate case
    // has already reported each of its buttons.
    if (c.kind != ControlKind::Tristate) probe_.lastItem("param " + c.name);
    if (c.kind != ControlKind::Event) {
        ImGui::SameLine();
        if (ImGui::Button("R", ImVec2(ImGui::GetFrameHeight(), 0))) {
            // Appended after any edit from the same pass, so the default is what remains.
            std::vector<ParamChange> reset = model.reset(c);
            changes.insert(changes.end(), reset.begin(), reset.end());
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reset to the default");
    }
    // The list is empty in passes where nothing was touched.
    preview_.send(changes);
    ImGui::PopID();
}

// Shows the acquired output, fitted or pixel for pixel, over an optional checkerboard, with the
// banner on top. It uses the size that came with the texture, not the size last requested.
void StudioApp::drawView(const ImVec2& pos, const ImVec2& size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    // Removes the border around the picture. Begin reads the padding, so it can be popped directly
    // after and later windows keep theirs.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("View", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     (fitView_ ? 0 : ImGuiWindowFlags_HorizontalScrollbar));
    ImGui::PopStyleVar();
    const int w = output_.width, h = output_.height;
    if (output_.texture && w > 0 && h > 0) {
        float scale = 1.0f;
        // The smaller ratio keeps the whole picture visible. For 1920x1080 in a 750x730 view they
        // are about 0.39 and 0.68, so it is drawn at about 750x422 with equal gaps of 154 above
        // and below.
        if (fitView_) scale = std::min(size.x / static_cast<float>(w), size.y / static_cast<float>(h));
        const ImVec2 shown(w * scale, h * scale);
        // At 1:1 the cursor position is used as the corner because it moves with the scrollbars;
        // the fitted picture is centred instead.
        ImVec2 origin = ImGui::GetCursorScreenPos();
        if (fitView_) origin = ImVec2(pos.x + (size.x - shown.x) * 0.5f, pos.y + (size.y - shown.y) * 0.5f);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 end(origin.x + shown.x, origin.y + shown.y);
        if (checkerboard_) {
            // One quad over a repeating 2x2 texture: thousands of little squares cost llvmpipe
            // more than the effect itself.
            const float cells = 16.0f * 2.0f;
            // One repeat of the texture covers 32 screen pixels, so each square is 16 wide
            // whatever the zoom. A picture shown 640 wide gets 640 / 32 = 20 repeats.
            draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(checkerTexture_)), origin, end,
                           ImVec2(0, 0), ImVec2(shown.x / cells, shown.y / cells));
        }
        // The callback is only recorded here and runs when the draw data is rendered, between the
        // checkerboard and the picture. The reset afterwards restores straight-alpha blending,
        // which the banner and the other panels need.
        draw->AddCallback(premultipliedBlend, nullptr);
        // GL rows run bottom-up: flip while drawing.
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(output_.texture)), origin, end, ImVec2(0, 1),
                       ImVec2(1, 0));
        draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        // An image added to the draw list does not count as content. At 1:1 this item tells ImGui
        // the size, so scrollbars appear.
        if (!fitView_) ImGui::Dummy(shown);
        probe_.rect("view", origin.x, origin.y, end.x, end.y);
    } else {
        ImGui::SetCursorPos(ImVec2(20, 20));
        ImGui::TextWrapped("%s", pluginError_.empty() ? "No picture yet." : pluginError_.c_str());
    }
    // Full screen shows the bare picture; messages still arrive in the log and the banner returns
    // with the panels.
    if (!banner_.empty() && !fullscreen_) {
        ImGui::SetCursorPos(ImVec2(8, 8));
        const ImVec4 colour = bannerIsError_ ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f) : ImVec4(0.75f, 0.9f, 1.0f, 1.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::PushTextWrapPos(size.x - 40);
        ImGui::TextUnformatted(banner_.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        probe_.lastItem("banner");
        ImGui::SameLine();
        if (ImGui::SmallButton("x")) {
            banner_.clear();
            // Cleared along with the text, so the next ordinary message is shown and coloured as
            // news.
            bannerIsError_ = false;
        }
    }
    ImGui::End();
}

// Prints the log lines as plain text, so percent signs in them are harmless.
void StudioApp::drawLog(const ImVec2& pos, const ImVec2& size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("Log", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    for (const std::string& line : log_) ImGui::TextUnformatted(line.c_str());
    // Follows new lines only when the view is within 20 pixels of the end. A user who has scrolled
    // up to read stays where they are.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 20) ImGui::SetScrollHereY(1.0f);
    probe_.state("log-lines", std::to_string(log_.size()));
    ImGui::End();
}

}  // namespace

// The defaults named in this text are written out by hand, so they have to be changed together
// with the ones in StudioOptions.
const char* studioUsage() {
    return "Usage: sentrylume-studio [options] [SOURCE]\n"
           "Plays a video file, an image folder or a live input through an FFGL effect in a window.\n"
           "\n"
           "  SOURCE                 a video file, a folder of images, /dev/videoN (a webcam) or\n"
           "                         lavfi:GRAPH (an ffmpeg test picture); none: no input\n"
           "      --plugin PATH      the FFGL effect to load (default: the built ORVEX Sentrylume)\n"
           "      --preset FILE      load a preset at the start (JSON or INI, as sentrylume-render)\n"
           "      --size WxH         the effect's output size (default: the source's)\n"
           "      --live-size WxH    the size live inputs are scaled to (default 640x480)\n"
           "      --window WxH       the window size (default 1480x860)\n"
           "      --render-to PATH   the Render… action's output file (default studio-render.mp4)\n"
           "      --record-to PATH   the record button's output file (default studio-record.mp4)\n"
           "      --folder-fps N     the rate a folder of images plays at (default 30)\n"
           "      --projector N      open the projector window on monitor N at the start\n"
           "      --effect-delay MS  add MS milliseconds to every effect frame (to try a slow effect)\n"
           "      --stats            print the window's, the effect's and the source's rates when closing\n"
           "      --quit-after S     close after S seconds\n"
           "      --probe FILE       write widget positions and state to FILE (for tests)\n"
           "  -h, --help             this text\n";
}

// Reads the arguments from left to right straight into the options, so a repeated option keeps its
// last value. After an error the ones before it are already stored, and the caller should use only
// the error text.
ParseResult parseStudioArguments(int argc, const char* const* argv, StudioOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves the loop index past it, which works because i is
        // captured by reference. It does not look at the text, so a value may begin with a dash.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Takes one value and splits it, so "1280x720" gives 1280 and 720. The message names both
        // the text and the option.
        auto size = [&](int& w, int& h) {
            std::string text;
            if (!value(text)) return false;
            if (!render::parseSize(text, w, h)) {
                error = "bad size \"" + text + "\" for " + a + " (want WxH)";
                return false;
            }
            return true;
        };
        // Help wins immediately: arguments after it are not checked.
        if (a == "-h" || a == "--help") return ParseResult::Help;
        if (a == "--plugin") {
            if (!value(o.pluginPath)) return ParseResult::Error;
        } else if (a == "--preset") {
            if (!value(o.presetPath)) return ParseResult::Error;
        } else if (a == "--render-to") {
            if (!value(o.renderPath)) return ParseResult::Error;
        } else if (a == "--probe") {
            if (!value(o.probePath)) return ParseResult::Error;
        } else if (a == "--size") {
            if (!size(o.outputWidth, o.outputHeight)) return ParseResult::Error;
        } else if (a == "--live-size") {
            if (!size(o.liveWidth, o.liveHeight)) return ParseResult::Error;
        } else if (a == "--window") {
            if (!size(o.windowWidth, o.windowHeight)) return ParseResult::Error;
        } else if (a == "--record-to") {
            if (!value(o.recordPath)) return ParseResult::Error;
        } else if (a == "--folder-fps" || a == "--projector" || a == "--effect-delay") {
            std::string text;
            double number = 0;
            if (!value(text)) return ParseResult::Error;
            // Negative numbers are refused for all three. Zero is refused only as a folder rate;
            // for the projector it means none, and for the delay no delay.
            if (!render::parseNumber(text, number) || number < 0 || (number == 0 && a == "--folder-fps")) {
                error = "bad number \"" + text + "\" for " + a;
                return ParseResult::Error;
            }
            if (a == "--folder-fps") o.folderFps = number;
            // The fraction is dropped, so 2.7 means monitor 2.
            if (a == "--projector") o.projectorMonitor = static_cast<int>(number);
            // Given in milliseconds and kept in seconds, so 40 becomes 0.04.
            if (a == "--effect-delay") o.effectDelay = number / 1000.0;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--quit-after") {
            std::string text;
            double seconds = 0;
            if (!value(text)) return ParseResult::Error;
            if (!render::parseNumber(text, seconds) || seconds <= 0) {
                error = "bad time \"" + text + "\" for --quit-after";
                return ParseResult::Error;
            }
            o.quitAfter = seconds;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            // A lone "-" does not come here; it is taken as a source name below.
            error = "unknown option " + a;
            return ParseResult::Error;
        } else if (o.source.empty()) {
            o.source = a;
        } else {
            error = "more than one source given";
            return ParseResult::Error;
        }
    }
    return ParseResult::Run;
}

// The application copies the options, so the caller's object is not needed during the run. The
// result is the process exit code: 0 after a normal close, 1 without a window.
int runStudio(const StudioOptions& options) {
    StudioApp app(options);
    return app.run();
}

}  // namespace studio
