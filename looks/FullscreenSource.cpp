#include "looks/FullscreenSource.h"

#include "embedded/EmbeddedFile.h"

std::string fullscreenFragmentSource(const char* body) {
    std::string source = "#version 410 core\n";
    source += embeddedShaders::text("prelude.glsl");
    source += body ? body : "";
    return source;
}

const char* fullscreenVertexSource() {
    return embeddedShaders::text("fullscreen.vert.glsl");
}
