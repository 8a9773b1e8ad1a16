// The studio as a person uses it: a real X server (Xvfb, GLX on Mesa), the real window, real key
// presses and mouse clicks (xdotool's XTEST events) and screenshots of the X server (ffmpeg's
// x11grab). The studio's --probe file says where its widgets are, the way browser tests locate
// elements; what the window shows is checked in the screenshots.
//
// One studio session runs through the cases in order, each building on the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tools/headless/HeadlessGL.h"
#include "tools/host/FfglHost.h"
#include "tools/render/ChildProcess.h"
#include "tools/render/EffectHost.h"
#include "tools/render/ImageFiles.h"
#include "tools/render/PresetFile.h"
#include <lo/lo.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The programs of this build, or of an installed package when the environment names them.
std::string program(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    return other && *other ? other : built;
}
std::string studioPath() { return program("SENTRYLUME_STUDIO_TOOL", SENTRYLUME_STUDIO_PATH); }
std::string renderPath() { return program("SENTRYLUME_RENDER_TOOL", SENTRYLUME_RENDER_PATH); }
std::string pluginPath() { return program("SENTRYLUME_PLUGIN_MODULE", SENTRYLUME_PLUGIN_PATH); }

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr int kClipFrames = 20;

// A child process with its own environment additions and working folder, output to a file.
class Process {
public:
    ~Process() { stop(); }
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
               const std::string& logPath, int passFd = -1) {
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) envStrings.push_back(*e);
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        std::vector<char*> envp, args;
        for (std::string& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argCopy = argv;
        for (std::string& a : argCopy) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (!logPath.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                             0644);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }
    // Freezes and thaws the process (every thread of it).
    void pause() {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    void resume() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    bool alive() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int cx() const { return (x0 + x1) / 2; }
    int cy() const { return (y0 + y1) / 2; }
    bool valid() const { return x1 > x0 && y1 > y0; }
};

using Probe = std::map<std::string, std::string>;

// Mean absolute difference per channel between the same rectangle of two screenshots.
double meanDifference(const render::RgbaImage& a, const render::RgbaImage& b, const Rect& r) {
    double sum = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(static_cast<int>(a.at(x, y)[c]) - static_cast<int>(b.at(x, y)[c]));
                ++n;
            }
    return n ? sum / static_cast<double>(n) : 0.0;
}

// Standard deviation of the luminance in a rectangle: near 0 for a flat area.
double spread(const render::RgbaImage& image, const Rect& r) {
    double sum = 0, sum2 = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const std::uint8_t* p = image.at(x, y);
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += l;
            sum2 += l * l;
            ++n;
        }
    if (!n) return 0.0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

class StudioWindow : public ::testing::Test {
protected:
    // A small generated clip with motion (testsrc's moving pattern) at 10 frames a second.
    static void SetUpTestSuite() { startSession(10, kClipFrames, {}); }

    // A session: a clip of `frames` frames at `rate`, an X server and the studio on the clip with
    // `options`.
    static void startSession(int rate, int frames, const std::vector<std::string>& options) {
        char dir[] = "/tmp/studio-window-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        int status = 0;
        render::captureOutput(
            {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=" + std::to_string(rate),
             "-frames:v", std::to_string(frames), "-pix_fmt", "yuv420p", file("clip.mp4")},
            status);
        ASSERT_EQ(status, 0) << "ffmpeg could not make the test clip";

        // Xvfb picks a free display and reports it on descriptor 3.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_ = new Process;
        ASSERT_TRUE(xvfb_->start(
            {"Xvfb", "-displayfd", "3", "-screen", "0",
             std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten", "tcp"},
            {}, "", file("xvfb.log"), fds[1]))
            << "cannot start Xvfb";
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + number;

        studio_ = new Process;
        std::vector<std::string> argv = {studioPath(), file("clip.mp4"),  "--window",   "1200x760",
                                         "--probe",    file("probe.txt"), "--osc-port", "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        ASSERT_TRUE(studio_->start(argv, {"DISPLAY=" + display_}, dir_, file("studio.log")));
        ASSERT_TRUE(waitFor([] { return frameOf(readProbe()) >= 2 && item("view").valid(); }, 60))
            << "the studio shows no video";
    }

    static void TearDownTestSuite() {
        if (studio_) studio_->stop();
        if (xvfb_) xvfb_->stop();
        delete studio_;
        delete xvfb_;
        studio_ = xvfb_ = nullptr;
        const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
        if (suite && !suite->Failed() && !dir_.empty()) {
            int status = 0;
            render::captureOutput({"rm", "-rf", dir_}, status);
        } else {
            std::fprintf(stderr, "studio window test files kept in %s\n", dir_.c_str());
        }
    }

    static std::string file(const std::string& name) { return dir_ + "/" + name; }

    static Probe readProbe() {
        Probe p;
        std::ifstream in(file("probe.txt"));
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t tab = line.find('\t');
            if (tab != std::string::npos) p[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return p;
    }
    static long frameOf(const Probe& p) {
        auto it = p.find("state frame");
        return it == p.end() ? -1 : std::atol(it->second.c_str());
    }
    static std::string state(const std::string& key) {
        const Probe p = readProbe();
        auto it = p.find("state " + key);
        return it == p.end() ? std::string() : it->second;
    }
    static double number(const std::string& key) { return std::atof(state(key).c_str()); }
    static double seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
    static Rect item(const std::string& id) {
        const Probe p = readProbe();
        Rect r;
        auto it = p.find("item " + id);
        if (it != p.end()) std::istringstream(it->second) >> r.x0 >> r.y0 >> r.x1 >> r.y1;
        return r;
    }
    static bool waitFor(const std::function<bool()>& done, double seconds) {
        const Clock::time_point end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            if (done()) return true;
            if (studio_ && !studio_->alive()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return done();
    }
    // A few frames of the window's loop, so what an event changed is drawn.
    static void settle() {
        const long start = std::atol(state("rendered").c_str());
        waitFor([start] { return std::atol(state("rendered").c_str()) >= start + 3; }, 10);
    }

    static void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"env", "DISPLAY=" + display_, "xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        int status = 0;
        render::captureOutput(argv, status);
        ASSERT_EQ(status, 0) << "xdotool failed";
    }
    static void click(const Rect& r) {
        ASSERT_TRUE(r.valid()) << "no such widget on screen";
        xdotool({"mousemove", std::to_string(r.cx()), std::to_string(r.cy())});
        settle();
        xdotool({"click", "1"});
        settle();
    }
    static void rightClick(const Rect& r) {
        ASSERT_TRUE(r.valid()) << "no such widget on screen";
        xdotool({"mousemove", std::to_string(r.cx()), std::to_string(r.cy())});
        settle();
        xdotool({"click", "3"});
        settle();
    }
    // One OSC message with one int to the studio's server, over UDP on this machine.
    static void sendOsc(const std::string& address, int value) {
        lo_address to = lo_address_new("127.0.0.1", state("osc-port").c_str());
        ASSERT_NE(to, nullptr);
        EXPECT_GT(lo_send(to, address.c_str(), "i", value), 0) << lo_address_errstr(to);
        lo_address_free(to);
    }
    // Keys go to the window under the pointer: the picture.
    static void key(const std::string& name) {
        const Rect view = item("view");
        xdotool({"mousemove", std::to_string(view.cx()), std::to_string(view.cy())});
        xdotool({"key", name});
        settle();
    }
    // A key held across a few frames of the window, for widgets that look at which keys are down
    // in a frame rather than at the presses (ImGui's text fields: Enter, Ctrl+A).
    static void hold(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) xdotool({"keydown", k});
        settle();
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) xdotool({"keyup", *k});
        settle();
    }
    static render::RgbaImage screenshot(const std::string& name) {
        const std::string path = file(name + ".png");
        int status = 0;
        render::captureOutput({"ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size",
                               std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight), "-i",
                               display_ + "+0,0", "-frames:v", "1", path},
                              status);
        render::RgbaImage image;
        std::string error;
        EXPECT_EQ(status, 0) << "x11grab failed";
        EXPECT_TRUE(render::loadImage(path, image, error)) << error;
        return image;
    }
    // The plugin's own answers, for names the test must not retype.
    static std::vector<ffglhost::ParamDesc> pluginParams() {
        ffglhost::FfglHost host;
        EXPECT_TRUE(host.load(pluginPath())) << host.error();
        return host.describeParams();
    }
    static std::vector<std::string> optionLabels(const std::string& name) {
        std::vector<std::string> labels;
        for (const ffglhost::ParamDesc& m : pluginParams())
            if (m.name == name) labels = m.optionLabels;
        return labels;
    }

    static std::string dir_;
    static std::string display_;
    static Process* xvfb_;
    static Process* studio_;
};

std::string StudioWindow::dir_;
std::string StudioWindow::display_;
Process* StudioWindow::xvfb_ = nullptr;
Process* StudioWindow::studio_ = nullptr;

TEST_F(StudioWindow, PlaysTheClipThroughTheEffect) {
    const Rect view = item("view");
    ASSERT_TRUE(view.valid());
    const long first = frameOf(readProbe());
    const render::RgbaImage a = screenshot("playing-a");
    ASSERT_TRUE(waitFor([first] { return frameOf(readProbe()) != first; }, 10)) << "the clip does not play";
    const render::RgbaImage b = screenshot("playing-b");
    EXPECT_GT(spread(a, view), 10.0) << "the picture is flat";
    EXPECT_GT(meanDifference(a, b, view), 0.5) << "the picture does not move";
    // Space pauses: the frame stays.
    key("space");
    ASSERT_EQ(state("playing"), "no");
    const long paused = frameOf(readProbe());
    settle();
    EXPECT_EQ(frameOf(readProbe()), paused);
}

TEST_F(StudioWindow, TheHudIsDrawnOverThePicture) {
    // "Original" shows the input itself, so what the overlay adds is all that differs when its
    // opacity goes to zero (a click at the left end of the slider).
    const std::vector<std::string> looks = optionLabels("Look");
    ASSERT_EQ(looks.size(), 7u);
    key("7");
    ASSERT_EQ(state("look"), looks[6]);
    click(item("group HUD"));
    const Rect opacity = item("param Overlay Opacity");
    ASSERT_TRUE(opacity.valid()) << "the HUD group did not open";
    const Rect view = item("view");
    const Rect fullOpacity{opacity.x1 - 3, opacity.y0, opacity.x1 - 1, opacity.y1};
    // How much the overlay covers depends on what the tracker holds at that moment; on a busy
    // machine the clip may be at a stretch with few targets, so a later moment gets a chance.
    double difference = 0;
    for (int attempt = 0; attempt < 3 && difference <= 1.0; ++attempt) {
        const render::RgbaImage withHud = screenshot("hud-on");
        click(Rect{opacity.x0 + 1, opacity.y0, opacity.x0 + 3, opacity.y1});
        const render::RgbaImage withoutHud = screenshot("hud-off");
        difference = meanDifference(withHud, withoutHud, view);
        // Back to full opacity, for the next attempt and for what follows.
        click(fullOpacity);
        settle();
    }
    EXPECT_GT(difference, 1.0) << "no overlay to see";
    click(item("group HUD"));
}

TEST_F(StudioWindow, PressingThreeChangesTheLook) {
    const std::vector<std::string> looks = optionLabels("Look");
    key("1");
    ASSERT_EQ(state("look"), looks[0]);
    const Rect view = item("view");
    const render::RgbaImage first = screenshot("look-1");
    key("3");
    EXPECT_EQ(state("look"), looks[2]);
    const render::RgbaImage third = screenshot("look-3");
    key("1");
    const render::RgbaImage again = screenshot("look-1-again");
    const double changed = meanDifference(first, third, view);
    EXPECT_GT(changed, 8.0) << "the look did not change the picture";
    // The same look on the same (paused) frame looks the same, give or take its animation.
    EXPECT_LT(meanDifference(first, again, view), changed / 3) << "look 1 came back different";
    key("3");
}

TEST_F(StudioWindow, SSavesTheOutputAndFFillsTheScreen) {
    key("s");
    render::RgbaImage saved;
    std::string error;
    ASSERT_TRUE(render::loadImage(file("studio-shot-001.png"), saved, error)) << error;
    EXPECT_EQ(std::to_string(saved.width) + "x" + std::to_string(saved.height), state("output-size"));
    EXPECT_NE(state("message").find("studio-shot-001.png"), std::string::npos) << state("message");

    key("f");
    ASSERT_EQ(state("fullscreen"), "yes");
    const Rect full = item("view");
    EXPECT_TRUE(full.x1 - full.x0 >= kScreenWidth - 2 || full.y1 - full.y0 >= kScreenHeight - 2)
        << "the picture does not fill the screen";
    EXPECT_FALSE(item("group Look").valid()) << "panels over the full-screen picture";
    key("f");
    ASSERT_EQ(state("fullscreen"), "no");
    EXPECT_TRUE(item("group Look").valid());
}

TEST_F(StudioWindow, ThePanelListsTheEffectsGroups) {
    const render::RgbaImage shot = screenshot("panel");
    std::vector<std::string> groups;
    for (const ffglhost::ParamDesc& m : pluginParams())
        if (std::find(groups.begin(), groups.end(), m.group) == groups.end()) groups.push_back(m.group);
    ASSERT_FALSE(groups.empty());
    for (const std::string& g : groups) {
        const Rect r = item("group " + g);
        ASSERT_TRUE(r.valid()) << "no header for group " << g;
        EXPECT_LE(r.y1, kScreenHeight) << g;
        EXPECT_GT(spread(shot, r), 5.0) << "the header of " << g << " shows no text";
    }
    // A header opens on a click and shows its group's first parameter.
    std::string firstDetect;
    for (const ffglhost::ParamDesc& m : pluginParams())
        if (m.group == groups[1] && firstDetect.empty()) firstDetect = m.name;
    EXPECT_FALSE(item("param " + firstDetect).valid());
    click(item("group " + groups[1]));
    EXPECT_TRUE(item("param " + firstDetect).valid()) << groups[1] << " did not open";
    click(item("group " + groups[1]));
}

TEST_F(StudioWindow, APresetSavedAndReloadedGivesTheSameOutput) {
    const std::vector<std::string> looks = optionLabels("Look");
    ASSERT_EQ(state("look"), looks[2]);
    // The beat keeps running while the video is paused, and the flash lifts some looks' colours
    // by its phase; without it the three pictures differ only by what the settings do.
    click(item("no-beat"));
    ASSERT_EQ(state("beat"), "off");
    const Rect view = item("view");
    click(item("preset-save"));
    const render::PresetResult saved = render::readPreset(file("studio-preset.json"));
    ASSERT_TRUE(saved.ok) << saved.error;
    bool hasLook = false;
    for (const auto& a : saved.assignments) hasLook = hasLook || (a.first == "Look" && a.second == looks[2]);
    EXPECT_TRUE(hasLook);
    const render::RgbaImage before = screenshot("preset-before");

    click(item("reset-all"));
    EXPECT_EQ(state("look"), looks[0]);
    const render::RgbaImage reset = screenshot("preset-reset");

    click(item("preset-load"));
    EXPECT_EQ(state("look"), looks[2]);
    EXPECT_EQ(state("message-is-error"), "no") << state("message");
    const render::RgbaImage reloaded = screenshot("preset-reloaded");
    const double resetDiff = meanDifference(before, reset, view);
    EXPECT_GT(resetDiff, 8.0);
    EXPECT_LT(meanDifference(before, reloaded, view), resetDiff / 3);
    click(item("no-beat"));
    EXPECT_EQ(state("beat"), "on");
}

TEST_F(StudioWindow, RenderMakesTheFileTheRenderToolMakesFromThePreset) {
    click(item("render-start"));
    ASSERT_TRUE(waitFor([] { return state("render") == "done" || state("render") == "failed"; }, 60));
    ASSERT_EQ(state("render"), "done") << state("render-message");
    // The render tool, given the saved preset and the studio's tempo, makes the same frames.
    const std::string bpm = state("bpm");
    int status = 0;
    render::captureOutput({renderPath(), "-q", "-i", file("clip.mp4"), "-o", file("cli.mp4"), "--preset",
                           file("studio-preset.json"), "--bpm", bpm},
                          status);
    ASSERT_EQ(status, 0);
    auto frameCount = [](const std::string& path) {
        int s = 0;
        const std::string out = render::captureOutput({"ffmpeg", "-v", "error", "-i", path, "-f", "framemd5", "-"}, s);
        long n = 0;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) n += !line.empty() && line[0] != '#';
        return n;
    };
    EXPECT_EQ(frameCount(file("studio-render.mp4")), kClipFrames);
    EXPECT_EQ(frameCount(file("cli.mp4")), kClipFrames);
    // Frame by frame the same picture. The effect rasterizes glyphs on a worker thread, so whether
    // the very first frame already shows the HUD's text depends on thread timing (and the encoder
    // carries that small difference into the frames predicted from it): the first frame is left
    // out and the rest compared at a PSNR no encoder noise between different pictures reaches.
    const std::string stats = file("psnr.txt");
    int status2 = 0;
    render::captureOutput({"ffmpeg", "-v", "error", "-i", file("studio-render.mp4"), "-i", file("cli.mp4"), "-lavfi",
                           "psnr=stats_file=" + stats, "-f", "null", "-"},
                          status2);
    ASSERT_EQ(status2, 0);
    std::ifstream in(stats);
    std::string line;
    int compared = 0;
    while (std::getline(in, line)) {
        const long n = std::atol(line.c_str() + line.find("n:") + 2);
        const std::size_t at = line.find("psnr_avg:");
        ASSERT_NE(at, std::string::npos) << line;
        const std::string value = line.substr(at + 9, line.find(' ', at) - at - 9);
        if (n <= 1) continue;
        ++compared;
        // "inf" for identical frames.
        if (value != "inf") {
            EXPECT_GT(std::atof(value.c_str()), 40.0) << "frame " << n << " differs";
        }
    }
    EXPECT_EQ(compared, kClipFrames - 1);
}

TEST_F(StudioWindow, AnUnreadableFileIsAMessageNotACrash) {
    click(item("source-path"));
    hold({"ctrl", "a"});
    xdotool({"type", file("no-such-clip.mp4")});
    hold({"Return"});
    EXPECT_EQ(state("message-is-error"), "yes");
    EXPECT_NE(state("message").find("no-such-clip.mp4"), std::string::npos) << state("message");
    EXPECT_TRUE(studio_->alive());
    const long rendered = std::atol(state("rendered").c_str());
    settle();
    EXPECT_GT(std::atol(state("rendered").c_str()), rendered) << "the window stopped drawing";
}

TEST_F(StudioWindow, WithoutASourceTheEffectSimulatesTargets) {
    // Like the render tool: no input, "Detect" on its simulated targets (the last detection
    // rule); a source brings the earlier rule back.
    const std::vector<std::string> detect = optionLabels("Detect");
    ASSERT_FALSE(detect.empty());
    const std::string before = state("detect");
    click(item("source-none"));
    click(item("source-open"));
    EXPECT_EQ(state("detect"), detect.back());
    EXPECT_GT(spread(screenshot("no-source"), item("view")), 2.0) << "nothing drawn without a source";
    click(item("source-video"));
    click(item("source-path"));
    hold({"ctrl", "a"});
    xdotool({"type", file("clip.mp4")});
    hold({"Return"});
    EXPECT_EQ(state("detect"), before);
    // The path field keeps the keyboard after Enter; a click on the picture gives it back to the
    // shortcuts the cases after this one press.
    click(item("view"));
}

TEST_F(StudioWindow, AnOscMessageMovesALearnedParameter) {
    const std::vector<std::string> looks = optionLabels("Look");
    ASSERT_GE(looks.size(), 3u);
    key("space");
    ASSERT_EQ(state("playing"), "no");
    key("1");
    ASSERT_EQ(state("look"), looks[0]);
    ASSERT_GT(std::atoi(state("osc-port").c_str()), 0) << "no OSC server";

    rightClick(item("param Look"));
    click(item("menu learn"));
    ASSERT_EQ(state("learning"), "Look");
    sendOsc("/studio/look", 0);
    ASSERT_TRUE(waitFor([] { return state("mappings") == "Look = OSC /studio/look"; }, 20)) << state("mappings");
    EXPECT_TRUE(item("mapping Look").valid()) << "the Controls section does not list the mapping";
    EXPECT_EQ(state("look"), looks[0]) << "the message that taught the mapping moved the parameter";

    const Rect view = item("view");
    const render::RgbaImage before = screenshot("osc-before");
    sendOsc("/studio/look", 2);
    ASSERT_TRUE(waitFor([&looks] { return state("look") == looks[2]; }, 20)) << state("look");
    settle();
    EXPECT_GT(meanDifference(before, screenshot("osc-after"), view), 8.0) << "the OSC message changed nothing visible";

    // The mapping is saved with the preset, and forgotten on request.
    click(item("preset-save"));
    const render::PresetResult saved = render::readPreset(file("studio-preset.json"));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_NE(saved.controls.find("/studio/look"), std::string::npos) << saved.controls;
    rightClick(item("param Look"));
    click(item("menu forget"));
    EXPECT_EQ(state("mappings"), "");
    sendOsc("/studio/look", 0);
    settle();
    EXPECT_EQ(state("look"), looks[2]);
    key("space");
}

TEST_F(StudioWindow, NoShortcutFiresWhileATextFieldHasTheKeyboard) {
    const std::string look = state("look"), playing = state("playing"), bpm = state("bpm");
    int shot = 1;
    auto shotName = [](int n) {
        char name[64];
        std::snprintf(name, sizeof name, "studio-shot-%03d.png", n);
        return file(name);
    };
    while (::access(shotName(shot).c_str(), F_OK) == 0) ++shot;
    // Letters that are shortcuts, typed into a path field, before and after Enter.
    click(item("preset-path"));
    hold({"ctrl", "a"});
    xdotool({"type", "t1s f.json"});
    hold({"Return"});
    xdotool({"type", "3f t s"});
    settle();
    EXPECT_EQ(state("look"), look);
    EXPECT_EQ(state("fullscreen"), "no");
    EXPECT_EQ(state("playing"), playing);
    EXPECT_EQ(state("bpm"), bpm);
    EXPECT_NE(::access(shotName(shot).c_str(), F_OK), 0) << "S saved a picture while typing";
    // A click on the picture gives the keys back to the shortcuts.
    click(item("view"));
    key("2");
    EXPECT_NE(state("look"), look);
}

TEST_F(StudioWindow, SmallWindowsKeepHalfForThePicture) {
    int status = 0;
    std::string id = render::captureOutput(
        {"env", "DISPLAY=" + display_, "xdotool", "search", "--name", "Sentrylume Studio"}, status);
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty()) << "no studio window";
    auto resize = [&](int w, int h) {
        xdotool({"windowsize", id, std::to_string(w), std::to_string(h)});
        ASSERT_TRUE(waitFor(
            [w, h] {
                const Rect r = item("window");
                return r.x1 == w && r.y1 == h;
            },
            20))
            << "the window did not take " << w << "x" << h;
        settle();
    };
    for (const auto& size : {std::pair{900, 600}, std::pair{640, 400}}) {
        const int w = size.first, h = size.second;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        resize(w, h);
        const Rect picture = item("view"), side = item("panel side"), view = item("panel view");
        EXPECT_GE(picture.x1 - picture.x0, w / 2 - 1) << "the picture is " << picture.x1 - picture.x0 << " wide";
        EXPECT_LE(side.x1, view.x0) << "panels over the picture";
        EXPECT_LE(view.x1, w);
        // Studio controls and parameters share one panel as two tabs.
        click(item("tab parameters"));
        EXPECT_TRUE(item("group Look").valid());
        EXPECT_FALSE(item("source-path").valid());
        click(item("tab studio"));
        EXPECT_TRUE(item("source-path").valid());
    }
    resize(1200, 760);
    EXPECT_TRUE(item("group Look").valid());
    EXPECT_TRUE(item("source-path").valid());
}

// How alike a rectangle of a screenshot and a whole picture scaled into it are: the correlation of
// their luminance on a grid (1: the same picture up to brightness and contrast).
double correlationScaled(const render::RgbaImage& screen, const Rect& r, const render::RgbaImage& picture) {
    auto luma = [](const std::uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; };
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 32; ++i, ++n) {
            const double a =
                luma(screen.at(r.x0 + (2 * i + 1) * (r.x1 - r.x0) / 64, r.y0 + (2 * j + 1) * (r.y1 - r.y0) / 48));
            const double b = luma(picture.at((2 * i + 1) * picture.width / 64, (2 * j + 1) * picture.height / 48));
            sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        }
    const double cov = sab / n - (sa / n) * (sb / n);
    const double va = saa / n - (sa / n) * (sa / n), vb = sbb / n - (sb / n) * (sb / n);
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0.0;
}

// The same effect with the same settings on the same clip, each frame finished (glFinish) before
// the clock stops: what a frame costs. The studio's readout must agree with it. Both are taken on
// a machine otherwise alike: the studio's window made small (its drawing takes the same cores as
// the effect) and the studio frozen while the test measures; in turns, so a change in the
// machine's load meets both.
TEST_F(StudioWindow, TheEffectTimeShownIsWhatAFrameReallyCosts) {
    click(item("preset-save"));
    const render::PresetResult preset = render::readPreset(file("studio-preset.json"));
    ASSERT_TRUE(preset.ok) << preset.error;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(state("output-size").c_str(), "%dx%d", &w, &h), 2);

    testgl::HeadlessGL gl;
    ASSERT_TRUE(gl.create()) << gl.error();
    render::EffectHost host;
    std::string error;
    ASSERT_TRUE(host.open(pluginPath(), error)) << error;
    std::vector<render::ParamValue> values;
    for (const auto& a : preset.assignments) {
        // The preset also keeps the tempo, which is no parameter.
        const bool parameter = std::any_of(host.catalog().begin(), host.catalog().end(),
                                           [&a](const render::ParamDesc& d) { return d.name == a.first; });
        if (!parameter) continue;
        const render::ResolveResult r = render::resolveAssignment(host.catalog(), a.first, a.second);
        ASSERT_TRUE(r.ok) << r.error;
        values.insert(values.end(), r.values.begin(), r.values.end());
    }
    render::EffectInstance effect;
    ASSERT_TRUE(effect.create(host, w, h, error)) << error;
    ASSERT_TRUE(effect.apply(values, error)) << error;
    int status = 0;
    const std::string pixels = render::captureOutput(
        {"ffmpeg", "-v", "error", "-i", file("clip.mp4"), "-vf",
         "scale=" + std::to_string(w) + ":" + std::to_string(h) + ",vflip", "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
        status);
    ASSERT_EQ(status, 0);
    const std::size_t frameBytes = static_cast<std::size_t>(w) * h * 4;
    const long frames = static_cast<long>(pixels.size() / frameBytes);
    ASSERT_GT(frames, 0);
    render::InputTexture input;
    render::RgbaImage frame;
    frame.resize(w, h);
    long n = 0;
    // Milliseconds a frame, each frame finished before the next.
    auto measure = [&](int count) {
        double total = 0.0;
        for (int i = 0; i < count; ++i, ++n) {
            const long k = n % frames;
            std::copy(pixels.begin() + static_cast<long>(k * frameBytes),
                      pixels.begin() + static_cast<long>((k + 1) * frameBytes), frame.pixels.begin());
            input.upload(frame);
            glFinish();
            const Clock::time_point t0 = Clock::now();
            EXPECT_TRUE(effect.render(&input, static_cast<double>(n) / 10.0, 120.0, error)) << error;
            glFinish();
            total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
        return total / count;
    };
    measure(10);  // the effect's programs compile on the first frames

    xdotool({"search", "--name", "Sentrylume Studio", "windowsize", "160", "100"});
    constexpr int kRounds = 7;
    std::vector<double> shown, finished;
    for (int round = 0; round < kRounds; ++round) {
        // The frame the studio was frozen in has left its average by now; then its readout over a
        // second and a half.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        double sum = 0.0;
        for (int i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            sum += number("effect-ms");
        }
        shown.push_back(sum / 6);
        studio_->pause();
        finished.push_back(measure(60));
        studio_->resume();
    }
    xdotool({"search", "--name", "Sentrylume Studio", "windowsize", "1200", "760"});
    effect.destroy();
    input.release();
    std::sort(shown.begin(), shown.end());
    std::sort(finished.begin(), finished.end());
    // Not below it by more than a fifth: timing only the submission of a frame shows a fraction of
    // its cost. Above it by up to twice: the studio's own window, however small, draws on the same
    // two cores as its effect, which the frozen studio leaves to the test's measurement alone.
    const double median = finished[kRounds / 2];
    EXPECT_GE(shown[kRounds / 2], 0.8 * median) << "medians of the turns: the studio shows " << shown[kRounds / 2]
                                                << " ms a frame, " << median << " ms measured";
    EXPECT_LE(shown[kRounds / 2], 2.0 * median) << "medians of the turns: the studio shows " << shown[kRounds / 2]
                                                << " ms a frame, " << median << " ms measured";
    settle();
}

TEST_F(StudioWindow, TheProjectorShowsTheOutputWhileTheControlWindowGoesOn) {
    // "Original" over a paused clip: the picture holds still but for the HUD's own motion.
    const std::vector<std::string> looks = optionLabels("Look");
    const long look = std::find(looks.begin(), looks.end(), state("look")) - looks.begin();
    key("7");
    key("space");
    ASSERT_EQ(state("playing"), "no");
    key("s");
    // The newest shot.
    std::string shot;
    for (int n = 1; n < 100; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "studio-shot-%03d.png", n);
        if (::access(file(name).c_str(), F_OK) == 0) shot = file(name);
    }
    render::RgbaImage output;
    std::string error;
    ASSERT_TRUE(render::loadImage(shot, output, error)) << error;

    key("p");
    ASSERT_EQ(state("projector"), "1");
    const Rect shown = item("projector");
    ASSERT_TRUE(shown.valid());
    const long frames = std::atol(state("window-frames").c_str());
    settle();
    const render::RgbaImage screen = screenshot("projector");
    EXPECT_GT(spread(screen, shown), 10.0) << "the projector shows no picture";
    // The HUD moves on while paused (targets fade as the background is learnt), so the picture is
    // compared by its shapes with the output saved just before.
    EXPECT_GT(correlationScaled(screen, shown, output), 0.5) << "the projector does not show the output";
    EXPECT_GT(std::atol(state("window-frames").c_str()), frames) << "the control window stopped";
    // The projector covers the only monitor here: keys reach the studio through it.
    key("p");
    EXPECT_EQ(state("projector"), "closed");
    key("space");
    key(std::to_string(look + 1));
}

TEST_F(StudioWindow, ARecordingPlaysAndLastsAsLongAsItWasRecorded) {
    const Rect view = item("view");
    xdotool({"mousemove", std::to_string(view.cx()), std::to_string(view.cy())});
    xdotool({"key", "r"});
    const double started = seconds();
    ASSERT_TRUE(waitFor([] { return state("recording") == "yes"; }, 10)) << state("message");
    std::this_thread::sleep_for(std::chrono::seconds(4));
    xdotool({"key", "r"});
    const double stopped = seconds();
    ASSERT_TRUE(waitFor([] { return state("recording") == "no"; }, 30));
    int status = 0;
    const std::string duration = render::captureOutput({"ffprobe", "-v", "error", "-show_entries", "format=duration",
                                                        "-of", "default=nw=1:nk=1", file("studio-record.mp4")},
                                                       status);
    ASSERT_EQ(status, 0) << "the recording does not play";
    // The clip's rate is the recording's: two of its frames, and a window frame either side.
    EXPECT_NEAR(std::atof(duration.c_str()), stopped - started, 2 / 10.0 + 0.1)
        << "recorded from " << started << " to " << stopped;
}

// The effect made slower than the clip (every frame 200 ms longer): the clip keeps its speed and
// the window keeps answering.
class StudioSlowEffect : public StudioWindow {
protected:
    static constexpr int kRate = 25;
    static void SetUpTestSuite() { startSession(kRate, 12 * kRate, {"--effect-delay", "200"}); }
};

TEST_F(StudioSlowEffect, TheClipPlaysAtItsOwnRate) {
    ASSERT_TRUE(waitFor([] { return number("effect-ms") > 200.0 && frameOf(readProbe()) >= 0; }, 60))
        << "the effect is not slow";
    const long count = 12 * kRate;
    const long first = frameOf(readProbe());
    const double start = seconds();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long last = frameOf(readProbe());
    const double elapsed = seconds() - start;
    const double played = static_cast<double>((last - first + count) % count);
    EXPECT_NEAR(played / elapsed, kRate, 0.1 * kRate) << played << " frames in " << elapsed << " s";
}

TEST_F(StudioSlowEffect, AKeyShowsOnThePanelWithinTwoWindowFrames) {
    // The window is not paced by the effect: it draws several frames to each of the effect's.
    const long windowBefore = std::atol(state("window-frames").c_str());
    const long effectBefore = std::atol(state("rendered").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long windowFrames = std::atol(state("window-frames").c_str()) - windowBefore;
    const long effectFrames = std::atol(state("rendered").c_str()) - effectBefore;
    EXPECT_GE(windowFrames, 3 * std::max(1L, effectFrames)) << windowFrames << " window frames to " << effectFrames;
    const std::vector<std::string> looks = optionLabels("Look");
    const Rect view = item("view");
    xdotool({"mousemove", std::to_string(view.cx()), std::to_string(view.cy())});
    for (int look : {2, 1}) {
        ASSERT_NE(state("look"), looks[static_cast<std::size_t>(look - 1)]);
        xdotool({"key", std::to_string(look)});
        Probe p;
        for (int i = 0; i < 2000; ++i) {
            p = readProbe();
            if (p["state look"] == looks[static_cast<std::size_t>(look - 1)]) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(p["state look"], looks[static_cast<std::size_t>(look - 1)]);
        // Counted from the window frame the key came in: it is handled in the next one and the
        // panel drawn after that shows it.
        EXPECT_LE(std::atol(p["state window-frames"].c_str()) - std::atol(p["state key-frame"].c_str()), 2);
    }
}

}  // namespace
