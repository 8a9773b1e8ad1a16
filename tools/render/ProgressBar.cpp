/*
 * Draws a one-line progress display on a terminal, and writes and reads a plain line protocol for
 * progress and messages. The bar's update calls formatProgress, which also supplies rate and
 * remaining time, and finish wipes the line so that later output starts clean. progressLine and
 * messageLine produce what parseProgressLine takes apart, and both sides share the same leading
 * words.
 */
#include "tools/render/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace render {

// Rounds to whole seconds before splitting, so 59.6 becomes "1:00" and never "0:60"; 3725 gives
// "1:02:05". Negative, infinite and NaN input counts as 0.
std::string formatDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    long s = static_cast<long>(std::lround(seconds));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

std::string formatProgress(long done, long total, double elapsedSeconds, int barWidth) {
    // A rate over the first instants is one frame over microseconds: millions of fps.
    const bool measured = elapsedSeconds >= kRateAfterSeconds && done > 0;
    const double fps = measured ? done / elapsedSeconds : 0.0;
    char rate[32] = "";
    if (measured) std::snprintf(rate, sizeof rate, "  %.1f fps", fps);
    std::string line;
    if (total > 0) {
        // The clamp keeps filled within 0..barWidth; a done beyond total would otherwise make the
        // count of dots negative and, after the cast, enormous. With 50 of 200 and a width of 20,
        // 5 marks and 15 dots are drawn.
        const double f = std::min(1.0, std::max(0.0, static_cast<double>(done) / total));
        const int filled = static_cast<int>(f * barWidth);
        line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(barWidth - filled), '.') + "]  " + std::to_string(done) + "/" +
               std::to_string(total) + rate;
        // 150 frames left at 5 fps gives "0:30".
        if (fps > 0 && done < total) line += "  ETA " + formatDuration((total - done) / fps);
    } else {
        line = std::to_string(done) + " frames" + rate;
    }
    return line;
}

ProgressBar::ProgressBar(const std::string& label, long total, bool enabled)
    : label_(label),
      total_(total),
      live_(enabled && ::isatty(STDERR_FILENO)),
      start_(Clock::now()),
      lastDraw_(start_) {}

double ProgressBar::elapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

void ProgressBar::update(long done) {
    if (!live_) return;
    const Clock::time_point now = Clock::now();
    // Redraws at most every 100 ms, except for the first draw and the final frame, which must not
    // be dropped.
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100) && done != total_) return;
    lastDraw_ = now;
    drawn_ = true;
    const std::string line = label_ + " " + formatProgress(done, total_, elapsedSeconds());
    // Returns to column one and erases the line, so a shorter text leaves no remains of a longer
    // one.
    std::fputs("\r\033[K", stderr);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (live_ && drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    drawn_ = false;
}

namespace {
constexpr const char* kProgressWord = "progress ";
constexpr const char* kMessageWord = "message ";
}  // namespace

std::string progressLine(long done, long total) {
    return kProgressWord + std::to_string(done) + " " + std::to_string(total > 0 ? total : 0) + "\n";
}

std::string messageLine(const std::string& text) {
    std::string line = kMessageWord;
    for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;  // one message, one line
    return line + "\n";
}

// Expects the line without its newline: a progress line that still has one is rejected, and a
// message would keep it. out is changed only on success.
bool parseProgressLine(const std::string& line, ProgressLine& out) {
    const std::string progress = kProgressWord, message = kMessageWord;
    if (line.rfind(message, 0) == 0) {
        out = ProgressLine{};
        out.message = line.substr(message.size());
        return true;
    }
    if (line.rfind(progress, 0) != 0) return false;
    long done = 0, total = 0;
    char rest = 0;
    // The extra %c detects trailing characters: "5 10" converts two fields, "5 10x" three and is
    // refused.
    if (std::sscanf(line.c_str() + progress.size(), "%ld %ld%c", &done, &total, &rest) != 2) return false;
    out = ProgressLine{};
    out.isProgress = true;
    out.done = done;
    out.total = total;
    return true;
}

}  // namespace render
