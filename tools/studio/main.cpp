// sentrylume-studio: a live desktop host for the ORVEX Sentrylume effect (or any FFGL effect).
#include <cstdio>

#include "tools/studio/RenderTask.h"
#include "tools/studio/StudioApp.h"

int main(int argc, char** argv) {
    studio::StudioOptions options;
    // Set before parsing, so it stands as the default unless the parser replaces it.
    options.pluginPath = studio::ownEffectPath();
    std::string error;
    // Help and version are answers, so they go to stdout with exit code 0; a bad argument is
    // reported on stderr with 2. The studio starts only in the remaining case.
    switch (studio::parseStudioArguments(argc, argv, options, error)) {
        case studio::ParseResult::Help:
            std::fputs(studio::studioUsage().c_str(), stdout);
            return 0;
        case studio::ParseResult::Version:
            std::puts(studio::studioVersion());
            return 0;
        case studio::ParseResult::Error:
            std::fputs("sentrylume-studio: ", stderr);
            std::fputs(error.c_str(), stderr);
            std::fputs("\n(see --help)\n", stderr);
            return 2;
        default:
            return studio::runStudio(options);
    }
}
