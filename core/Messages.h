// Every line the plugin logs, in one place: the code formats them and the tests compare against
// the same constants. Each is a printf format for core::logMessage; the arguments are listed.
#pragma once

namespace msg {

// GL error code, label of the step that left it.
inline constexpr char kGlError[] = "ORVEX GL error 0x%x at %s";
// Program name, stage ("vs"/"fs"), the driver's info log.
inline constexpr char kShaderCompileFailed[] = "ORVEX shader '%s' (%s) compile failed: %s";
// Program name, the driver's info log.
inline constexpr char kProgramLinkFailed[] = "ORVEX program '%s' link failed: %s";
// Status, width, height, internal format.
inline constexpr char kFramebufferIncomplete[] = "ORVEX fbo incomplete 0x%x (%dx%d fmt 0x%x)";
// Face name.
inline constexpr char kFontFailed[] = "ORVEX font '%s' failed to load";
inline constexpr char kAtlasFull[] = "ORVEX text atlas full, resetting";
// Once per 2D list, the first time a frame records more shapes than its budget holds.
inline constexpr char kDraw2DOverflow[] =
    "ORVEX HUD: a frame recorded more shapes than the 2D budget holds; the rest are not drawn";
// Plugin name.
inline constexpr char kGlInitFailed[] = "ORVEX %s: GL init failed - output stays clear";
// GLEW's code; sent straight to the host's callback by the loader.
inline constexpr char kGlewFailed[] = "ORVEX: glewInit failed (%u)";

}  // namespace msg
