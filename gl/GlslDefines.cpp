/*
 * Builds up "#define" lines in one string, in call order, with each adding call returning the
 * object so that calls can be chained. Floats go through glslFloat.
 */
#include "gl/GlslDefines.h"

#include <cstdio>
#include <cstdlib>

std::string glslFloat(float value) {
    char buffer[32];
    // Nine significant digits are enough to round-trip any finite float. 0.42f fails as "0.4" and
    // stops at "0.42".
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    std::string literal = buffer;
    // A bare "3" would be an int literal in GLSL, so it becomes "3.0"; "1e+10" is already a float.
    if (literal.find_first_of(".e") == std::string::npos) literal += ".0";
    return literal;
}

GlslDefines& GlslDefines::code(const char* name, int value) {
    text_ += std::string("#define ") + name + " " + std::to_string(value) + "\n";
    return *this;
}

GlslDefines& GlslDefines::number(const char* name, float value) {
    text_ += std::string("#define ") + name + " " + glslFloat(value) + "\n";
    return *this;
}

GlslDefines& GlslDefines::line(const char* name, float offset, float slope) {
    text_ += std::string("#define ") + name + "(d) (" + glslFloat(offset) + " + " + glslFloat(slope) + " * (d))\n";
    return *this;
}

GlslDefines& GlslDefines::append(const GlslDefines& other) {
    text_ += other.text_;
    return *this;
}
