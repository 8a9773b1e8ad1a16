#include "ffgl/GLLoader.h"

#include "gl/GL.h"

namespace ffgl {

bool loadGLEntryPoints(unsigned* errorCode) {
    glewExperimental = GL_TRUE;
    GLenum code = glewInit();
    if (code != GLEW_OK && !glCreateShader) {
        if (errorCode) *errorCode = static_cast<unsigned>(code);
        return false;
    }
    if (errorCode) *errorCode = 0;
    // A core context reports GL_INVALID_ENUM for the extension string query GLEW makes.
    glGetError();
    return true;
}

}  // namespace ffgl
