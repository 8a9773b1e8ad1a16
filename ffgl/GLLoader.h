// Loading GL entry points for the context that is current on the calling thread.
#pragma once

namespace ffgl {

// Runs GLEW (experimental mode, so core-profile entry points load) and reports success when it
// returned 0 or, failing that, when the shader entry points arrived anyway: GLEW also probes the
// window-system layer and reports a code when that part is missing, which does not matter here.
// On failure *errorCode (when given) receives GLEW's code and the failure is logged here, the
// one place it is known, with msg::kGlewFailed. Discards the GL error GLEW may leave.
bool loadGLEntryPoints(unsigned* errorCode);

}  // namespace ffgl
