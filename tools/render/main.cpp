// sentrylume-render: puts video through the ORVEX Sentrylume effect without a VJ host.
#include <cstdio>

#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

int main(int argc, char** argv) {
    const render::ParseOutcome parsed = render::parseRenderArguments(argc, argv);
    switch (parsed.action) {
        case render::ParseOutcome::Action::Help:
            std::fputs(render::renderUsage(), stdout);
            return render::kExitOk;
        case render::ParseOutcome::Action::Error:
            std::fputs("sentrylume-render: ", stderr);
            std::fputs(parsed.error.c_str(), stderr);
            std::fputc('\n', stderr);
            return render::kExitUsage;
        default:
            return render::runRender(parsed.options);
    }
}
