// The font faces compiled into the plugin, in registration order. The order fixes the face
// indices the rest of the system uses (0 regular, 1 bold) and the fallback order for glyphs.
#pragma once
#include <vector>

#include "text/FontFace.h"

struct EmbeddedFace {
    const char* name;  // registration name, what findFace looks for
    const char* file;  // embedded file (fonts/), found through embeddedFonts::find
};

inline constexpr EmbeddedFace kEmbeddedFaces[] = {
    {"Chakra Petch Medium", "ChakraPetch-Medium.ttf"},
    {"Chakra Petch Bold", "ChakraPetch-Bold.ttf"},
};

// Parses every embedded face in order. A face that fails is logged and kept, unloaded.
std::vector<FontFace> loadEmbeddedFaces();
