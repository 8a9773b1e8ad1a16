#include "ffgl/GLLoader.h"

#include <cstdio>

#include "core/Messages.h"
#include "ffgl/HostLog.h"
#include "gl/GL.h"

namespace ffgl {

bool loadGLEntryPoints(unsigned* errorCode) {
    glewExperimental = GL_TRUE;
    GLenum code = glewInit();
    if (code != GLEW_OK && !glCreateShader) {
        if (errorCode) *errorCode = static_cast<unsigned>(code);
        char text[64];
        std::snprintf(text, sizeof text, msg::kGlewFailed, static_cast<unsigned>(code));
        forwardToHostLog(text);
        return false;
    }
    if (errorCode) *errorCode = 0;
    // A core context reports GL_INVALID_ENUM for the extension string query GLEW makes.
    glGetError();
    return true;
}

}  // namespace ffgl
