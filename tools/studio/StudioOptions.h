// The studio's command line, parsed into plain options (CLI11, like the render tool's).
#pragma once
#include <string>

namespace studio {

struct StudioOptions {
    std::string source;      // file, folder or live input; "" starts without input
    std::string pluginPath;  // the FFGL effect to load
    std::string presetPath;  // loaded at the start when given; the preset field's initial path
    std::string renderPath = "studio-render.mp4";
    int outputWidth = 0, outputHeight = 0;  // 0: the source's size
    int windowWidth = 1480, windowHeight = 860;
    int liveWidth = 640, liveHeight = 480;
    std::string probePath;                         // test hook, see UiProbe.h
    double quitAfter = 0;                          // seconds; 0: run until closed
    bool stats = false;                            // print the preview's frame rate when closing
    int oscPort = 9000;                            // UDP port for OSC control; 0: one the system picks; -1: no OSC
    bool midi = true;                              // listen to MIDI input ports
    std::string midiPorts;                         // only the MIDI ports whose name contains this; "": every one
    std::string recordPath = "studio-record.mp4";  // the record button's output file
    double folderFps = 30.0;                       // the rate a folder of images plays at
    int projectorMonitor = 0;                      // 1-based monitor to open the projector on; 0: none
    double effectDelay = 0.0;                      // seconds added to every effect frame (trying a slow effect)
};

enum class ParseResult { Run, Help, Version, Error };

// argv[0] is the program name; error says what was wrong. Options not given keep the values
// `options` came in with (the caller's defaults).
ParseResult parseStudioArguments(int argc, const char* const* argv, StudioOptions& options, std::string& error);
std::string studioUsage();
// What --version prints.
const char* studioVersion();

}  // namespace studio
