// The renderer's messages about inputs and outputs, in one place: the tool prints them and the
// tests look for them.
#pragma once
#include <cstdio>
#include <string>

namespace render::messages {

// Used when stat reports ENOENT; other causes go to inputUnreadable with the system's own text as
// the reason.
inline std::string inputMissing(const std::string& path) { return "input file not found: " + path; }
inline std::string inputUnreadable(const std::string& path, const std::string& reason) {
    return "cannot read input " + path + ": " + reason;
}
inline std::string outputFolderMissing(const std::string& folder) {
    return "the output folder " + folder + " does not exist";
}
inline std::string outputFolderNotWritable(const std::string& folder, const std::string& reason) {
    return "cannot write into the output folder " + folder + ": " + reason;
}
inline std::string outputIsInput(const std::string& path) {
    return "the output " + path + " is the input file; choose another output name";
}
inline std::string outputIsOtherOutput(const std::string& path) {
    return "the output " + path + " is also another output of this render; give each its own name";
}
// Comes without prefix or full stop because the caller builds on it: after 280 of 300 frames it is
// printed either behind "note: " or followed by "; " and the hint below.
inline std::string inputEndedEarly(long done, long stated) {
    return "input ended after " + std::to_string(done) + " of " + std::to_string(stated) + " frames";
}
// Joined on after a semicolon, so it starts in lower case, and true only where the output has been
// discarded.
constexpr const char* kAllowShortHint = "nothing written; --allow-short renders what there is";
// An empty wrote means that no output was kept, whatever the frame count: interrupted(0, "") gives
// "interrupted after 0 frames, nothing written".
inline std::string interrupted(long done, const std::string& wrote) {
    return "interrupted after " + std::to_string(done) + " frames, " +
           (wrote.empty() ? "nothing written" : "wrote " + wrote);
}
constexpr const char* kNoFrames = "the input has no frames";
// Takes the size after padding, so the caller does the rounding up.
inline std::string paddedToEven(int width, int height) {
    return "note: H.264 needs even sides: the output is padded with black to " + std::to_string(width) + "x" +
           std::to_string(height);
}
// Like the other constants starting with "note: ", this is a complete line; the caller must not
// add the prefix again.
constexpr const char* kLiveSoundNotKept = "note: the sound of a live input is not kept";
constexpr const char* kDeinterlacing =
    "note: the input is interlaced: deinterlacing it (--no-deinterlace keeps the fields)";
constexpr const char* kToneMappingPq =
    "note: the input is HDR (PQ): tone-mapping it to SDR BT.709 (--no-tonemap passes it through)";
constexpr const char* kToneMappingHlg =
    "note: the input is HDR (HLG): tone-mapping it to SDR BT.709 (--no-tonemap passes it through)";

// Writing outputs. The name is always the one the user gave, never a hidden temporary one.
inline std::string cannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write " + path + ": " + reason;
}
inline std::string encoderFailed(const std::string& path, const std::string& reason) {
    // Without a reason the colon goes too, so the line does not end in a dangling ": ".
    return "ffmpeg could not write " + path + (reason.empty() ? std::string() : ": " + reason);
}
inline std::string staleFrameNotRemoved(const std::string& path, const std::string& reason) {
    return "cannot remove " + path + " left from an earlier render: " + reason;
}

// Tracking data.
inline std::string tracksFormatUnknown(const std::string& path) {
    return "cannot tell the tracks format of \"" + path + "\"; use .json, .csv or .txt";
}
constexpr const char* kEmptyTracksPath = "empty tracks path";
constexpr const char* kNoVideoWithOutput = "give -o or --no-video, not both";
constexpr const char* kNoHudToTrack = "the effect linked into this tool does not say what it tracked";
constexpr const char* kNoVideoNeedsTracks = "--no-video needs --tracks";
// Tracks are read beside plugMain, which only the effect built into this tool allows.
constexpr const char* kTracksNeedBuiltInEffect = "--tracks works with the built-in effect only, not with --plugin";

// Image folders.
inline std::string noImagesIn(const std::string& folder) { return "no PNG, JPEG, BMP or TGA images in " + folder; }
inline std::string cannotReadImage(const std::string& path, const std::string& reason) {
    return "cannot read image " + path + ": " + reason;
}

// Preset files.
inline std::string presetIsFolder(const std::string& path) {
    return "the preset " + path + " is a folder; give a JSON or INI file";
}
inline std::string presetUnreadable(const std::string& path, const std::string& reason) {
    return "cannot read preset file " + path + ": " + reason;
}

// Parameter names.
inline std::string unknownParameter(const std::string& name, const std::string& suggestion,
                                    const std::string& validNames) {
    // validNames is inserted as it comes, already joined into one text. For "Lok" with the
    // suggestion "Look" the line reads: unknown parameter "Lok"; did you mean "Look"? All valid
    // names: and then the list. An empty suggestion leads straight to the list.
    return "unknown parameter \"" + name + "\"" +
           (suggestion.empty() ? "; valid names: " : "; did you mean \"" + suggestion + "\"? All valid names: ") +
           validNames;
}
constexpr const char* kCannotRunFfprobe = "cannot run ffprobe (is ffmpeg installed?)";
// A probe that got no answer: a FIFO nobody writes to, a stream with no sender.
inline std::string probeTimedOut(const std::string& input, double seconds) {
    char limit[32];
    // %g leaves out needless zeros, so 10.0 prints as "10" and 2.5 as "2.5". Its six significant
    // digits and an exponent fit well within the 32 bytes, even for extreme values.
    std::snprintf(limit, sizeof limit, "%g", seconds);
    return "no answer from " + input + " within " + limit + " s; is anything sending to it?";
}

}  // namespace render::messages
