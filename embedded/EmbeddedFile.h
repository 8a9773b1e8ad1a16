// Files compiled into the library at build time (shaders, fonts). The build generates one
// lookup table per namespace; see cmake/Embed.cmake.
#pragma once
#include <cstddef>

struct EmbeddedFile {
    const char* name;           // file name without folder, e.g. "fullscreen.vert.glsl"
    const unsigned char* data;  // the bytes, followed by one NUL
    std::size_t size;           // number of bytes, not counting the NUL
};

namespace embeddedShaders {
const EmbeddedFile* find(const char* name);  // nullptr when no such file was embedded
const char* text(const char* name);          // the file as a C string; "" when missing
}  // namespace embeddedShaders

namespace embeddedFonts {
const EmbeddedFile* find(const char* name);
}  // namespace embeddedFonts
