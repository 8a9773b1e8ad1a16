// The GL state switches every pass shares: blend modes, texture-unit cleanup, the empty vertex
// array of full-screen passes and the error check.
#pragma once
#include "gl/GL.h"

// On: "over" for premultiplied colour (add; one, one minus source alpha). Off: blending disabled
// with factors (one, zero).
void setPremultipliedBlend(bool on);
// On: add; one, one. Off: blending disabled with factors (one, zero).
void setAdditiveBlend(bool on);
// Unbinds the 2D texture of the unit and leaves unit 0 active.
void unbindTextureUnit(int unit);
// Creates an empty vertex array when name is 0 (full-screen passes draw attribute-less triangles).
void ensureVertexArray(GLuint& name);
// Deletes the vertex array when name is not 0 and sets name to 0.
void deleteVertexArray(GLuint& name);
// True when no GL error is pending. Otherwise logs the first error with the label, drains the
// rest (so one failure is reported once) and returns false.
bool checkGLError(const char* label);
// Clears every pending GL error without reporting it.
void discardGLErrors();
