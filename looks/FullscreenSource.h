// Source assembly for the full-screen passes that use the noise prelude (composite and ink).
#pragma once
#include <string>

// "#version 410 core", a newline, the prelude, then the pass's own fragment body.
std::string fullscreenFragmentSource(const char* body);
// The shared attribute-less full-screen vertex stage.
const char* fullscreenVertexSource();
