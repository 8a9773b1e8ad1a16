/*
 * Joins embedded GLSL pieces into complete shader bodies, with the codes first because the
 * preprocessor must have seen them before later pieces test them. The two fragment builders differ
 * only in the subject rules, which the second puts ahead of the body.
 */
#include "looks/FullscreenSource.h"

#include "embedded/EmbeddedFile.h"
#include "looks/CompositePass.h"
#include "core/LookTable.h"
#include "vision/DetectionRules.h"

// Taking the values from the C++ enums keeps both sides on the same numbers; a new look or
// background code needs an entry here before a shader can name it.
GlslDefines lookGlsl() {
    GlslDefines d;
    d.code("LOOK_TRACKING_FOG", kLookTrackingFog).code("LOOK_NIGHT_VISION", kLookNightVision);
    d.code("LOOK_THERMAL", kLookThermal).code("LOOK_POINT_CLOUD", kLookPointCloud);
    d.code("LOOK_INK_TRAILS", kLookInkTrails).code("LOOK_CYBER_HUD", kLookCyberHud);
    d.code("LOOK_ORIGINAL", kLookOriginal);
    d.code("BACK_LOOK", kBackLook).code("BACK_LOOK_KEEP_ALPHA", kBackLookKeepAlpha);
    d.code("BACK_ORIGINAL", kBackOriginal).code("BACK_BLACK", kBackBlack);
    d.code("BACK_WHITE", kBackWhite).code("BACK_TRANSPARENT", kBackTransparent);
    return d.append(detectionGlsl());
}

std::string fullscreenFragmentSource(const GlslDefines& defines, const char* body) {
    std::string source = lookGlsl().append(defines).text();
    source += embeddedShaders::text("prelude.glsl");
    source += embeddedShaders::text("colour.glsl");
    // A null body adds nothing; appending a null pointer to a std::string would be undefined.
    source += body ? body : "";
    return source;
}

std::string subjectFragmentSource(const GlslDefines& defines, const char* body) {
    std::string source = lookGlsl().append(defines).text();
    source += embeddedShaders::text("prelude.glsl");
    source += embeddedShaders::text("colour.glsl");
    source += embeddedShaders::text("subject.glsl");
    source += body ? body : "";
    return source;
}

const char* fullscreenVertexSource() { return embeddedShaders::text("fullscreen.vert.glsl"); }
