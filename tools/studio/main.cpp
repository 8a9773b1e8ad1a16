// sentrylume-studio: a live desktop host for the ORVEX Sentrylume effect (or any FFGL effect).
#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "sentrylume/Version.h"
#include "tools/studio/Studio.h"

namespace {

// The effect that comes with this studio, found beside the program rather than at a path fixed
// at build time, so an installed or unpacked copy opens its own module wherever it lives. The
// installed layout is tried first; the build tree's layout serves a studio run where it was built.
std::string defaultPluginPath() {
    const char* const relative[] = {SENTRYLUME_PLUGIN_FROM_BIN, SENTRYLUME_PLUGIN_FROM_BUILD};
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return relative[0];
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.find_last_of('/') + 1);
    for (const char* candidate : relative)
        if (::access((dir + candidate).c_str(), R_OK) == 0) return dir + candidate;
    // Neither exists: the load error then names where an installed module belongs.
    return dir + relative[0];
}

}  // namespace

int main(int argc, char** argv) {
    studio::StudioOptions options;
    options.pluginPath = defaultPluginPath();
    std::string error;
    switch (studio::parseStudioArguments(argc, argv, options, error)) {
        case studio::ParseResult::Help:
            std::fputs(studio::studioUsage(), stdout);
            return 0;
        case studio::ParseResult::Version:
            std::printf("sentrylume-studio %s\n", sentrylume::kVersion);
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
