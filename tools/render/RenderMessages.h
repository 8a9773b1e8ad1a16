// The renderer's messages about inputs and outputs, in one place: the tool prints them and the
// tests look for them.
#pragma once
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
inline std::string paddedToEven(int width, int height) {
    return "note: H.264 needs even sides: the output is padded with black to " + std::to_string(width) + "x" +
           std::to_string(height);
}
constexpr const char* kLiveSoundNotKept = "note: the sound of a live input is not kept";
constexpr const char* kDeinterlacing = "note: the input is interlaced: deinterlacing it (--no-deinterlace keeps the fields)";
constexpr const char* kToneMappingPq =
    "note: the input is HDR (PQ): tone-mapping it to SDR BT.709 (--no-tonemap passes it through)";
constexpr const char* kToneMappingHlg =
    "note: the input is HDR (HLG): tone-mapping it to SDR BT.709 (--no-tonemap passes it through)";

}  // namespace render::messages
