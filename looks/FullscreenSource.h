// Source assembly for the full-screen passes of the looks (composite and ink): the codes they
// share with C++, the noise prelude and the colour helpers, then the pass's own fragment body.
// The program adds the version line.
#pragma once
#include <string>

#include "gl/GlslDefines.h"

// LOOK_* and BACK_* codes, then the detection rules' DETECT_* codes and levels.
GlslDefines lookGlsl();
// lookGlsl(), `defines` (a variant's fixed codes, empty for a general program), the prelude, the
// colour helpers, then the body.
std::string fullscreenFragmentSource(const GlslDefines& defines, const char* body);
// For the passes that judge the input picture's subject (the composite and the point-cloud cell
// pass): the same, with the subject rules (which read a variant's codes too) ahead of the body.
std::string subjectFragmentSource(const GlslDefines& defines, const char* body);
// The shared attribute-less full-screen vertex stage.
const char* fullscreenVertexSource();
