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
#include "tools/studio/Preview.h"
#include "tools/studio/RenderTask.h"
#include "tools/studio/UiProbe.h"

namespace studio {

namespace {

constexpr float kLeftPanelWidth = 340.0f;
constexpr float kRightPanelWidth = 390.0f;
constexpr float kLogHeight = 130.0f;
constexpr int kMaxLogLines = 500;
// The window redraws at most this often; a faster loop would only burn the shared CPU.
constexpr double kMaxLoopRate = 60.0;

struct SizeChoice {
    const char* label;
    int width, height;  // 0: the source's size
};
constexpr SizeChoice kSizes[] = {
    {"Source size", 0, 0}, {"1920x1080", 1920, 1080}, {"1280x720", 1280, 720}, {"960x540", 960, 540},
    {"768x576", 768, 576}, {"640x360", 640, 360},     {"320x240", 320, 240},
};
// Without a source and without a chosen size the effect draws at this size.
constexpr int kNoSourceWidth = 1280, kNoSourceHeight = 720;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Plugin text shown through a widget's format argument: every '%' doubled so it is printed, never
// interpreted.
std::string literalFormat(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

std::string formatFloat(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Premultiplied pictures need their own blend factors; ImGui's are for straight alpha.
void premultipliedBlend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

struct KeyEvent {
    int key;
    int mods;
};

class StudioApp {
public:
    explicit StudioApp(const StudioOptions& options) : options_(options) {}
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
    void renderEffect(double now);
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
    void drawParameterPanel();
    void drawControl(const Control& c);
    void drawView(const ImVec2& pos, const ImVec2& size);
    void drawLog(const ImVec2& pos, const ImVec2& size);

    static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void dropCallback(GLFWwindow* window, int count, const char** paths);

    StudioOptions options_;
    GLFWwindow* window_ = nullptr;
    std::string glRenderer_;
    UiProbe probe_;

    Preview preview_;
    std::string pluginError_;
    std::unique_ptr<FramePump> pump_ = std::make_unique<FramePump>();
    SourceKind sourceChoice_ = SourceKind::VideoFile;
    std::string sourceField_;
    render::RgbaImage frame_;
    long frameIndex_ = -1;
    bool playing_ = true;
    bool stepPending_ = false;
    double nextFrameDue_ = 0.0;
    int scrubFrame_ = 0;
    std::string sourceError_;
    bool simulated_ = false;  // "Detect" was switched to "Simulated" for want of a source
    std::string previousDetect_;

    BeatClock beat_;
    int sizeChoice_ = 0;
    int fitView_ = 1;  // 1: fit to the window, 0: one output pixel per screen pixel
    bool checkerboard_ = true;
    unsigned checkerTexture_ = 0;
    bool fullscreen_ = false;
    int windowedPos_[4] = {0, 0, 0, 0};
    bool needInstance_ = true;

    std::string presetField_;
    std::string renderField_;
    RenderTask render_;

    std::deque<std::string> log_;
    std::string banner_;  // the latest message, shown over the picture
    bool bannerIsError_ = false;
    std::deque<KeyEvent> keys_;

    // Frame statistics, averaged over half a second.
    double statsStart_ = 0.0;
    int statsFrames_ = 0;
    double fps_ = 0.0, frameMs_ = 0.0;
    double effectSeconds_ = 0.0;
    long totalFrames_ = 0;
    double effectTotal_ = 0.0;
    double firstFrameAt_ = -1.0;
    int shotNumber_ = 0;
};

int StudioApp::run() {
    if (!createWindow()) return 1;
    probe_.setPath(options_.probePath);
    presetField_ = options_.presetPath.empty() ? "studio-preset.json" : options_.presetPath;
    renderField_ = options_.renderPath;
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
        if (kSizes[i].width == options_.outputWidth && kSizes[i].height == options_.outputHeight) sizeChoice_ = i;

    loadPlugin(options_.pluginPath);
    if (!options_.source.empty())
        openPath(options_.source);
    else
        openSource(SourceRequest{});
    if (!options_.presetPath.empty() && preview_.loaded()) loadPreset(options_.presetPath);

    const Clock::time_point start = Clock::now();
    statsStart_ = 0.0;
    while (!glfwWindowShouldClose(window_)) {
        const double loopStart = secondsSince(start);
        glfwPollEvents();
        const double now = secondsSince(start);
        handleKeys(now);
        pumpFrames(now);
        ensureInstance();
        renderEffect(now);
        collectLogs();

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        drawUi(now);
        ImGui::Render();
        int fbw = 0, fbh = 0;
        glfwGetFramebufferSize(window_, &fbw, &fbh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fbw, fbh);
        glClearColor(0.08f, 0.09f, 0.10f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window_);
        probe_.endFrame();

        ++statsFrames_;
        if (now - statsStart_ >= 0.5) {
            fps_ = statsFrames_ / (now - statsStart_);
            frameMs_ = statsFrames_ ? 1000.0 * effectSeconds_ / statsFrames_ : 0.0;
            statsStart_ = now;
            statsFrames_ = 0;
            effectSeconds_ = 0.0;
        }
        if (options_.quitAfter > 0 && now >= options_.quitAfter) glfwSetWindowShouldClose(window_, GLFW_TRUE);
        const double spare = 1.0 / kMaxLoopRate - (secondsSince(start) - loopStart);
        if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
    }
    const double elapsed = secondsSince(start) - std::max(0.0, firstFrameAt_);
    if (options_.stats && firstFrameAt_ >= 0 && elapsed > 0)
        std::printf("preview: %ld frames at %dx%d in %.1f s: %.1f fps (effect %.1f ms a frame)\n", totalFrames_,
                    preview_.width(), preview_.height(), elapsed, totalFrames_ / elapsed,
                    1000.0 * effectTotal_ / static_cast<double>(std::max(1L, totalFrames_)));
    render_.cancel();
    pump_->close();
    destroyWindow();
    return 0;
}

bool StudioApp::createWindow() {
    glfwSetErrorCallback([](int, const char* description) {
        std::fputs("sentrylume-studio: GLFW: ", stderr);
        std::fputs(description ? description : "unknown error", stderr);
        std::fputc('\n', stderr);
    });
    if (!glfwInit()) {
        std::fputs("sentrylume-studio: cannot open a window (no display?)\n", stderr);
        return false;
    }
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
    glfwSwapInterval(1);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::fputs("sentrylume-studio: cannot load OpenGL functions\n", stderr);
        glfwDestroyWindow(window_);
        glfwTerminate();
        return false;
    }
    glGetError();  // GLEW's probe on a core context leaves an error behind
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    glRenderer_ = std::string(renderer ? reinterpret_cast<const char*>(renderer) : "?") + " / OpenGL " +
                  (version ? reinterpret_cast<const char*>(version) : "?");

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
    ImGui_ImplGlfw_InitForOpenGL(window_, true);
    ImGui_ImplOpenGL3_Init("#version 410 core");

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

void StudioApp::destroyWindow() {
    preview_.release();
    if (checkerTexture_) glDeleteTextures(1, &checkerTexture_);
    checkerTexture_ = 0;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window_);
    glfwTerminate();
    window_ = nullptr;
}

void StudioApp::keyCallback(GLFWwindow* window, int key, int, int action, int mods) {
    auto* app = static_cast<StudioApp*>(glfwGetWindowUserPointer(window));
    if (app && action == GLFW_PRESS) app->keys_.push_back(KeyEvent{key, mods});
}

void StudioApp::dropCallback(GLFWwindow* window, int count, const char** paths) {
    auto* app = static_cast<StudioApp*>(glfwGetWindowUserPointer(window));
    if (app && count > 0 && paths[0]) app->openPath(paths[0]);
}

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

void StudioApp::collectLogs() {
    for (const std::string& line : Preview::takeLogs()) {
        log_.push_back("effect: " + line);
        while (log_.size() > kMaxLogLines) log_.pop_front();
    }
}

void StudioApp::loadPlugin(const std::string& path) {
    preview_.release();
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

void StudioApp::openSource(const SourceRequest& raw) {
    SourceRequest request = raw;
    request.liveWidth = options_.liveWidth;
    request.liveHeight = options_.liveHeight;
    sourceField_ = request.path;
    if (request.kind != SourceKind::None) sourceChoice_ = request.kind;
    // A source that cannot be opened leaves the current one playing.
    std::string error;
    auto next = std::make_unique<FramePump>();
    if (!next->open(request, error)) {
        message(error, true);
        return;
    }
    pump_ = std::move(next);
    sourceError_.clear();
    frameIndex_ = -1;
    scrubFrame_ = 0;
    playing_ = true;
    stepPending_ = true;
    nextFrameDue_ = 0.0;
    preview_.dropInput();
    needInstance_ = true;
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
    const Control* detect = preview_.model().find(render::kDetectParam);
    if (!detect) return;
    std::vector<ParamChange> changes;
    if (none && !simulated_) {
        previousDetect_ = preview_.model().optionLabel(*detect);
        simulated_ = preview_.model().setOption(*detect, render::kSimulatedDetect, changes);
    } else if (!none && simulated_) {
        if (preview_.model().optionLabel(*detect) == render::kSimulatedDetect)
            preview_.model().setOption(*detect, previousDetect_, changes);
        simulated_ = false;
    }
    preview_.send(changes);
}

void StudioApp::pumpFrames(double now) {
    if (!pump_->isOpen()) return;
    const std::string error = pump_->error();
    if (!error.empty() && error != sourceError_) {
        sourceError_ = error;
        message(error, true);
    }
    const bool live = pump_->kind() == SourceKind::Live;
    const bool due = live || (playing_ && now >= nextFrameDue_) || stepPending_;
    if (!due) return;
    long index = 0;
    if (!pump_->take(frame_, index)) return;
    preview_.uploadInput(frame_);
    frameIndex_ = index;
    scrubFrame_ = static_cast<int>(index);
    stepPending_ = false;
    if (!live && pump_->fps() > 0) {
        const double period = 1.0 / pump_->fps();
        // After a stall, pick up the rate from now instead of rushing to catch up.
        nextFrameDue_ = now - nextFrameDue_ > period ? now + period : nextFrameDue_ + period;
    }
}

void StudioApp::ensureInstance() {
    if (!preview_.loaded()) return;
    int w = kSizes[sizeChoice_].width, h = kSizes[sizeChoice_].height;
    if (w == 0) {
        w = pump_->isOpen() && pump_->width() > 0 ? pump_->width() : kNoSourceWidth;
        h = pump_->isOpen() && pump_->height() > 0 ? pump_->height() : kNoSourceHeight;
    }
    if (!needInstance_ && preview_.hasInstance() && w == preview_.width() && h == preview_.height()) return;
    needInstance_ = false;
    std::string error;
    if (!preview_.resize(w, h, error)) message(error, true);
}

void StudioApp::renderEffect(double now) {
    if (!preview_.hasInstance()) return;
    const Clock::time_point t0 = Clock::now();
    std::string error;
    const double bpm = beat_.enabled() ? beat_.bpm() : 0.0;
    if (!preview_.render(bpm, beat_.barPhase(now), error)) {
        if (banner_ != error) message(error, true);
        return;
    }
    effectSeconds_ += secondsSince(t0);
    effectTotal_ += secondsSince(t0);
    if (firstFrameAt_ < 0) firstFrameAt_ = now;
    ++totalFrames_;
}

void StudioApp::handleKeys(double now) {
    const bool typing = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    while (!keys_.empty()) {
        const KeyEvent k = keys_.front();
        keys_.pop_front();
        if (k.key == GLFW_KEY_Q && (k.mods & GLFW_MOD_CONTROL)) {
            glfwSetWindowShouldClose(window_, GLFW_TRUE);
            continue;
        }
        if (typing) continue;  // the keys belong to the text field
        if (k.key == GLFW_KEY_SPACE)
            playing_ = !playing_;
        else if (k.key >= GLFW_KEY_1 && k.key <= GLFW_KEY_7)
            selectLook(k.key - GLFW_KEY_1);
        else if (k.key == GLFW_KEY_F)
            toggleFullscreen();
        else if (k.key == GLFW_KEY_S)
            savePng();
        else if (k.key == GLFW_KEY_T)
            beat_.tap(now);
        else if (k.key == GLFW_KEY_ESCAPE && fullscreen_)
            toggleFullscreen();
    }
}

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
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode) return;
        glfwGetWindowPos(window_, &windowedPos_[0], &windowedPos_[1]);
        glfwGetWindowSize(window_, &windowedPos_[2], &windowedPos_[3]);
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
        fullscreen_ = true;
    } else {
        glfwSetWindowMonitor(window_, nullptr, windowedPos_[0], windowedPos_[1], windowedPos_[2], windowedPos_[3], 0);
        fullscreen_ = false;
    }
}

void StudioApp::savePng() {
    if (!preview_.hasInstance()) return;
    std::string path;
    do {
        char name[64];
        std::snprintf(name, sizeof name, "studio-shot-%03d.png", ++shotNumber_);
        path = name;
    } while (::access(path.c_str(), F_OK) == 0 && shotNumber_ < 100000);
    render::RgbaImage image;
    preview_.readOutput(image);
    std::string error;
    if (render::savePng(path, image, error))
        message("saved " + path, false);
    else
        message(error, true);
}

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
    for (const std::string& p : applied.problems) message(path + ": " + p, true);
    message("loaded preset " + path + " except " + std::to_string(applied.problems.size()) +
                " line(s) it could not use (see the log)",
            true);
}

void StudioApp::savePreset(const std::string& path) {
    std::string error;
    if (render::writePreset(path, preview_.model().toAssignments(), error))
        message("saved preset " + path, false);
    else
        message(error, true);
}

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
    s.width = kSizes[sizeChoice_].width;
    s.height = kSizes[sizeChoice_].height;
    s.bpm = beat_.enabled() ? beat_.bpm() : 0.0;
    s.values = preview_.model().toAssignments();
    if (!render_.start(s))
        message("a render is already running", true);
    else
        message("rendering " + s.outputPath + " in the background", false);
}

// ---- drawing ----

void StudioApp::drawUi(double now) {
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
        const float viewWidth = std::max(1.0f, display.x - kLeftPanelWidth - kRightPanelWidth);
        drawView(ImVec2(kLeftPanelWidth, 0), ImVec2(viewWidth, std::max(1.0f, display.y - kLogHeight)));
        drawLog(ImVec2(kLeftPanelWidth, display.y - kLogHeight), ImVec2(viewWidth, kLogHeight));
    }
    probe_.state("frame", std::to_string(frameIndex_));
    probe_.state("rendered", std::to_string(totalFrames_));
    probe_.state("playing", playing_ ? "yes" : "no");
    probe_.state("fullscreen", fullscreen_ ? "yes" : "no");
    probe_.state("message", banner_);
    probe_.state("message-is-error", bannerIsError_ ? "yes" : "no");
    probe_.state("output-size", std::to_string(preview_.width()) + "x" + std::to_string(preview_.height()));
    probe_.state("bpm", formatFloat("%.2f", beat_.bpm()));
    probe_.state("beat", beat_.enabled() ? "on" : "off");
    const char* renderState[] = {"idle", "running", "done", "failed", "cancelled"};
    probe_.state("render", renderState[static_cast<int>(render_.state())]);
    probe_.state("render-message", render_.message());
    if (const Control* look = preview_.model().find("Look")) probe_.state("look", preview_.model().optionLabel(*look));
    if (const Control* detect = preview_.model().find(render::kDetectParam))
        probe_.state("detect", preview_.model().optionLabel(*detect));
}

void StudioApp::drawStudioPanel(double now) {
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
    ImGui::Separator();
    ImGui::TextWrapped(
        "Keys: space play/pause, 1-7 looks, F full screen, S save PNG, T tap tempo, Ctrl+Q quit. "
        "Drop a file on the window to open it.");
    ImGui::End();
}

void StudioApp::drawSourceSection() {
    int kind = static_cast<int>(sourceChoice_);
    ImGui::RadioButton("Video", &kind, static_cast<int>(SourceKind::VideoFile));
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

    if (!pump_->isOpen()) {
        ImGui::TextDisabled(sourceChoice_ == SourceKind::None ? "No input: the effect runs on its own."
                                                              : "Nothing open.");
        return;
    }
    if (pump_->kind() == SourceKind::Live) {
        ImGui::Text("Live %dx%d, frame %ld", pump_->width(), pump_->height(), frameIndex_);
        return;
    }
    ImGui::Text("%dx%d at %.3g fps, frame %ld of %ld", pump_->width(), pump_->height(), pump_->fps(), frameIndex_ + 1,
                pump_->frameCount());
    if (ImGui::Button(playing_ ? "Pause" : "Play")) playing_ = !playing_;
    probe_.lastItem("play");
    ImGui::SameLine();
    if (ImGui::Button("Step")) {
        playing_ = false;
        stepPending_ = true;
    }
    probe_.lastItem("step");
    const long count = pump_->frameCount();
    if (count > 1) {
        ImGui::SetNextItemWidth(-1);
        if (ImGui::SliderInt("##scrub", &scrubFrame_, 0, static_cast<int>(count - 1), "frame %d")) {
            pump_->seek(scrubFrame_);
            stepPending_ = true;
        }
        probe_.lastItem("scrub");
    }
}

void StudioApp::drawBeatSection(double now) {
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
        const ImVec2 centre(at.x + 9.0f + i * 20.0f, at.y + ImGui::GetFrameHeight() * 0.5f);
        const ImU32 lit = i == 0 ? IM_COL32(255, 200, 60, 255) : IM_COL32(80, 220, 255, 255);
        draw->AddCircleFilled(centre, 7.0f, i == current ? lit : IM_COL32(60, 60, 70, 255));
    }
    ImGui::Dummy(ImVec2(80, ImGui::GetFrameHeight()));
    probe_.lastItem("beat-lamps");
}

void StudioApp::drawViewSection() {
    ImGui::SetNextItemWidth(150);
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
    ImGui::Text("%dx%d  %.1f fps  effect %.1f ms", preview_.width(), preview_.height(), fps_, frameMs_);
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
    const RenderTask::State state = render_.state();
    if (state == RenderTask::State::Running) {
        const float p = render_.progress();
        ImGui::ProgressBar(p < 0 ? 0.0f : p, ImVec2(-70, 0), p < 0 ? "rendering" : nullptr);
        probe_.lastItem("render-progress");
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) render_.cancel();
        probe_.lastItem("render-cancel");
    } else {
        if (ImGui::Button("Render...")) startRender();
        probe_.lastItem("render-start");
        if (state != RenderTask::State::Idle) ImGui::TextWrapped("%s", render_.message().c_str());
    }
}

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
        ImGui::PushID(static_cast<int>(g));
        const bool open = ImGui::CollapsingHeader(title.c_str(), g == 0 ? ImGuiTreeNodeFlags_DefaultOpen : 0);
        probe_.lastItem("group " + title);
        if (open)
            for (std::size_t i : group.controls) drawControl(model.controls()[i]);
        ImGui::PopID();
    }
    ImGui::End();
}

void StudioApp::drawControl(const Control& c) {
    ParamModel& model = preview_.model();
    ImGui::PushID(static_cast<int>(c.index[0]));
    std::vector<ParamChange> changes;
    const float labelWidth = 120.0f;
    const float resetWidth = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(c.name.c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c.name.c_str());
    ImGui::SameLine(labelWidth);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - resetWidth);
    const std::string shown = literalFormat(preview_.display(c.index[0]));
    switch (c.kind) {
        case ControlKind::Slider: {
            float v = model.value(c.index[0]);
            if (ImGui::SliderFloat("##v", &v, c.minValue, c.maxValue, shown.c_str(), ImGuiSliderFlags_NoRoundToFormat))
                changes.push_back(model.set(c.index[0], v));
            break;
        }
        case ControlKind::Integer: {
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
            float rgb[3] = {model.value(c.index[0]), model.value(c.index[1]), model.value(c.index[2])};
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
                changes.push_back(model.set(c.index[0], 0.0f));
            }
            break;
    }
    if (c.kind != ControlKind::Tristate) probe_.lastItem("param " + c.name);
    if (c.kind != ControlKind::Event) {
        ImGui::SameLine();
        if (ImGui::Button("R", ImVec2(ImGui::GetFrameHeight(), 0))) {
            std::vector<ParamChange> reset = model.reset(c);
            changes.insert(changes.end(), reset.begin(), reset.end());
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reset to the default");
    }
    preview_.send(changes);
    ImGui::PopID();
}

void StudioApp::drawView(const ImVec2& pos, const ImVec2& size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("View", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     (fitView_ ? 0 : ImGuiWindowFlags_HorizontalScrollbar));
    ImGui::PopStyleVar();
    const int w = preview_.width(), h = preview_.height();
    if (preview_.hasInstance() && w > 0 && h > 0) {
        float scale = 1.0f;
        if (fitView_) scale = std::min(size.x / static_cast<float>(w), size.y / static_cast<float>(h));
        const ImVec2 shown(w * scale, h * scale);
        ImVec2 origin = ImGui::GetCursorScreenPos();
        if (fitView_) origin = ImVec2(pos.x + (size.x - shown.x) * 0.5f, pos.y + (size.y - shown.y) * 0.5f);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 end(origin.x + shown.x, origin.y + shown.y);
        if (checkerboard_) {
            // One quad over a repeating 2x2 texture: thousands of little squares cost llvmpipe
            // more than the effect itself.
            const float cells = 16.0f * 2.0f;
            draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(checkerTexture_)), origin, end,
                           ImVec2(0, 0), ImVec2(shown.x / cells, shown.y / cells));
        }
        draw->AddCallback(premultipliedBlend, nullptr);
        // GL rows run bottom-up: flip while drawing.
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(preview_.outputTexture())), origin, end,
                       ImVec2(0, 1), ImVec2(1, 0));
        draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        if (!fitView_) ImGui::Dummy(shown);
        probe_.rect("view", origin.x, origin.y, end.x, end.y);
    } else {
        ImGui::SetCursorPos(ImVec2(20, 20));
        ImGui::TextWrapped("%s", pluginError_.empty() ? "No picture yet." : pluginError_.c_str());
    }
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
            bannerIsError_ = false;
        }
    }
    ImGui::End();
}

void StudioApp::drawLog(const ImVec2& pos, const ImVec2& size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("Log", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    for (const std::string& line : log_) ImGui::TextUnformatted(line.c_str());
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 20) ImGui::SetScrollHereY(1.0f);
    probe_.state("log-lines", std::to_string(log_.size()));
    ImGui::End();
}

}  // namespace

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
           "      --stats            print the preview's frames per second when closing\n"
           "      --quit-after S     close after S seconds\n"
           "      --probe FILE       write widget positions and state to FILE (for tests)\n"
           "      --version          print the version and exit\n"
           "  -h, --help             this text\n";
}

ParseResult parseStudioArguments(int argc, const char* const* argv, StudioOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto size = [&](int& w, int& h) {
            std::string text;
            if (!value(text)) return false;
            if (!render::parseSize(text, w, h)) {
                error = "bad size \"" + text + "\" for " + a + " (want WxH)";
                return false;
            }
            return true;
        };
        if (a == "-h" || a == "--help") return ParseResult::Help;
        if (a == "--version") return ParseResult::Version;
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

int runStudio(const StudioOptions& options) {
    StudioApp app(options);
    return app.run();
}

}  // namespace studio
