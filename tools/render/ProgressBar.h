// The progress line on stderr: frames done / total, rate and time left. It redraws itself in
// place on a terminal (at most ten times a second) and stays silent when stderr is not one.
#pragma once
#include <chrono>
#include <string>

namespace render {

// Before this much time has passed the rate (and so the time left) is not shown.
constexpr double kRateAfterSeconds = 0.5;

// "[#########.........]  120/300  24.1 fps  ETA 0:07"; total 0 means unknown (no bar, no ETA).
std::string formatProgress(long done, long total, double elapsedSeconds, int barWidth = 30);
// "1:05", "12:00:03".
std::string formatDuration(double seconds);

// The lines --progress-lines writes on stdout for a program that runs the tool: one per update
// ("progress DONE TOTAL", TOTAL 0 when unknown) and one per message ("message TEXT").
std::string progressLine(long done, long total);
std::string messageLine(const std::string& text);
// Reads one such line (without its newline); false for any other line.
struct ProgressLine {
    bool isProgress = false;
    long done = 0, total = 0;
    std::string message;
};
bool parseProgressLine(const std::string& line, ProgressLine& out);

class ProgressBar {
public:
    // enabled: false for --quiet; a stderr that is not a terminal also disables the live line.
    ProgressBar(const std::string& label, long total, bool enabled);
    void update(long done);
    // Clears the live line.
    void finish();
    double elapsedSeconds() const;

private:
    using Clock = std::chrono::steady_clock;
    std::string label_;
    long total_;
    bool live_;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
    bool drawn_ = false;
};

}  // namespace render
