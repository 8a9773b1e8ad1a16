// The renderer's messages about inputs and outputs, in one place: the tool prints them and the
// tests look for them.
#pragma once
#include <cstdio>
#include <string>

namespace render::messages {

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
inline std::string inputEndedEarly(long done, long stated) {
    return "input ended after " + std::to_string(done) + " of " + std::to_string(stated) + " frames";
}
constexpr const char* kAllowShortHint = "nothing written; --allow-short renders what there is";
inline std::string interrupted(long done, const std::string& wrote) {
    return "interrupted after " + std::to_string(done) + " frames, " +
           (wrote.empty() ? "nothing written" : "wrote " + wrote);
}
constexpr const char* kNoFrames = "the input has no frames";
constexpr const char* kCannotRunFfprobe = "cannot run ffprobe (is ffmpeg installed?)";
// A probe that got no answer: a FIFO nobody writes to, a stream with no sender.
inline std::string probeTimedOut(const std::string& input, double seconds) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", seconds);
    return "no answer from " + input + " within " + limit + " s; is anything sending to it?";
}

}  // namespace render::messages
