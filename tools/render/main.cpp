// sentrylume-render: puts video through the ORVEX Sentrylume effect without a VJ host.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "tools/render/EmergencyStop.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

namespace {

std::atomic<bool> interruptRequested{false};
std::atomic<int> interruptsReceived{0};

// The first Ctrl-C (or SIGTERM) asks the render to stop: every wait watches the flag, so it ends
// within a fraction of a second and keeps what it has. A second one is the way out when even that
// seems too long: it kills the children and removes the unfinished file on the way (everything
// here is async-signal-safe).
void onInterrupt(int) {
    if (interruptsReceived.fetch_add(1) == 0) {
        interruptRequested.store(true);
        return;
    }
    render::emergency::stopEverything();
    _exit(render::kExitInterrupted);
}

void installInterruptHandler() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const render::ParseOutcome parsed = render::parseRenderArguments(argc, argv);
    switch (parsed.action) {
        case render::ParseOutcome::Action::Help:
            std::fputs(parsed.helpText.c_str(), stdout);
            return render::kExitOk;
        case render::ParseOutcome::Action::Error:
            std::fputs("sentrylume-render: ", stderr);
            std::fputs(parsed.error.c_str(), stderr);
            std::fputc('\n', stderr);
            return render::kExitUsage;
        default:
            break;
    }
    installInterruptHandler();
    std::unique_ptr<render::ProgressBar> bar;
    render::RenderStage barStage = render::RenderStage::Video;
    render::RenderCallbacks callbacks;
    callbacks.cancel = &interruptRequested;
    const bool lines = parsed.options.progressLines;
    callbacks.progress = [&](render::RenderStage stage, long done, long total) {
        if (lines) {
            if (stage == render::RenderStage::Video) {
                std::fputs(render::progressLine(done, total).c_str(), stdout);
                std::fflush(stdout);
            }
            return;
        }
        if (parsed.options.quiet) return;
        if (!bar || stage != barStage) {
            if (bar) bar->finish();
            bar = std::make_unique<render::ProgressBar>(
                stage == render::RenderStage::Video ? "rendering" : "contact sheet", total > 0 ? total : 0, true);
            barStage = stage;
        }
        bar->update(done);
    };
    callbacks.message = [&](const std::string& line) {
        if (lines) {
            std::fputs(render::messageLine(line).c_str(), stdout);
            std::fflush(stdout);
            return;
        }
        if (bar) bar->finish();
        std::fputs("sentrylume-render: ", stderr);
        std::fputs(line.c_str(), stderr);
        std::fputc('\n', stderr);
    };
    const int status = render::runRender(parsed.options, callbacks);
    if (bar) bar->finish();
    return status;
}
