// Codes and levels that C++ and GLSL share are written once, in C++, and reach the shaders as
// "#define" lines built from the same constants when the programs are assembled at GL setup.
// The text is made at run time rather than by a generator at build time: the Windows build is
// a cross build, where a build-time generator would need a second, native toolchain.
#pragma once
#include <string>

class GlslDefines {
public:
    // "#define NAME 3"
    GlslDefines& code(const char* name, int value);
    // "#define NAME 0.42": the shortest literal that reads back as exactly this float, so the
    // shader compares with the very value the CPU uses.
    GlslDefines& number(const char* name, float value);
    // "#define NAME(d) (offset + slope * (d))": a level that follows a 0..1 threshold.
    GlslDefines& line(const char* name, float offset, float slope);
    GlslDefines& append(const GlslDefines& other);

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The float as a GLSL literal (always with a decimal point or exponent).
std::string glslFloat(float value);
