// One linked GLSL program with a cache of uniform locations. Every GPU pass owns one of these,
// builds it once at GL setup and per frame only looks uniforms up by name.
//
// Stage sources never carry a version line: the program puts kGlslVersionLine ahead of every
// stage it compiles, so the whole effect is written against one GLSL version, stated once.
#pragma once
#include <string>
#include <unordered_map>

#include "gl/GL.h"

inline constexpr const char* kGlslVersionLine = "#version 410 core\n";

class ShaderProgram {
public:
    // Compiles both stages (always both, so both logs are reported) and links them. Any earlier
    // program is released first. Failures are logged with the program's name; returns false and
    // leaves program() at 0.
    bool build(const char* vertexSource, const char* fragmentSource, const char* name);
    // Deletes the program and forgets every cached location. Harmless when nothing is built.
    void release();

    // The same build without asking for its outcome: with a driver that compiles in the
    // background (GL_KHR_parallel_shader_compile) the calls return at once and the work goes on
    // on the driver's threads. Nothing here blocks. program() stays 0 until pollBuild() sees the
    // link complete and successful.
    void startBuild(const char* vertexSource, const char* fragmentSource, const char* name);
    enum class BuildState { Idle, Pending, Ready, Failed };
    // One non-blocking GL_COMPLETION_STATUS_KHR query while pending; once complete, reads the
    // link status (and logs a failure, as build() does). Only for drivers with the extension:
    // elsewhere the status query would wait for the compiler.
    BuildState pollBuild();
    BuildState buildState() const { return state_; }

    // Location of a uniform, -1 when not built or the program has no such active uniform.
    // Each name costs one GL query per program life, including names that are missing.
    GLint uniformLocation(const char* name);
    // Binds a 2D texture (0 allowed) to the unit and points the sampler at it. The program must be
    // current. The unit is left active: the frame's GlScope makes unit 0 active again at its end.
    void bindTexture(const char* sampler, int unit, GLuint texture);

    GLuint program() const { return program_; }
    const std::string& name() const { return name_; }
    // Number of cached names (also those cached as -1).
    std::size_t cachedUniformCount() const { return uniforms_.size(); }

private:
    GLuint compileStage(GLenum type, const char* source, bool& ok);

    bool linkSucceeded(GLuint program);

    GLuint program_ = 0;
    GLuint pending_ = 0;  // started by startBuild(), not yet known to have linked
    BuildState state_ = BuildState::Idle;
    std::string name_;
    std::unordered_map<std::string, GLint> uniforms_;
};
