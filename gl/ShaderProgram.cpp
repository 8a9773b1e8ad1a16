/*
 * Turns two GLSL stages into a linked program along one of two paths. build() compiles, links and
 * checks before it returns; startBuild() only issues the work, and pollBuild() later moves the
 * result from pending_ to program_. Both paths begin with release() and judge the link through
 * linkSucceeded(). Uniform lookups work only once program_ is set.
 */
#include "gl/ShaderProgram.h"

#include "core/Log.h"
#include "core/Messages.h"

namespace {
constexpr GLsizei kInfoLogBytes = 4096;
}

// Returns the shader even when compilation failed, so the caller deletes it either way. ok is only
// ever set to false, which lets one flag gather the result of both stages.
GLuint ShaderProgram::compileStage(GLenum type, const char* source, bool& ok) {
    GLuint shader = glCreateShader(type);
    // GL joins the two strings into one source. The version line goes first because GLSL allows
    // only comments and white space before it.
    const char* text[2] = {kGlslVersionLine, source ? source : ""};
    glShaderSource(shader, 2, text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[kInfoLogBytes] = {};
        glGetShaderInfoLog(shader, kInfoLogBytes, nullptr, log);
        core::logMessage(msg::kShaderCompileFailed, name_.c_str(), type == GL_VERTEX_SHADER ? "vs" : "fs", log);
        ok = false;
    }
    return shader;
}

bool ShaderProgram::build(const char* vertexSource, const char* fragmentSource, const char* name) {
    release();
    name_ = name ? name : "";
    bool ok = true;
    GLuint vs = compileStage(GL_VERTEX_SHADER, vertexSource, ok);
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragmentSource, ok);
    if (ok) {
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        // A deleted shader lives on while it is attached; detaching lets the glDeleteShader calls
        // below free both stages at once.
        glDetachShader(program_, vs);
        glDetachShader(program_, fs);
        if (!linkSucceeded(program_)) {
            // linkSucceeded() has already deleted the program, so only the stale name is dropped.
            program_ = 0;
            ok = false;
        }
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    state_ = ok ? BuildState::Ready : BuildState::Failed;
    return ok;
}

// Deletes the program when the link failed, so callers must not use or delete that name
// afterwards.
bool ShaderProgram::linkSucceeded(GLuint program) {
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return true;
    char log[kInfoLogBytes] = {};
    glGetProgramInfoLog(program, kInfoLogBytes, nullptr, log);
    core::logMessage(msg::kProgramLinkFailed, name_.c_str(), log);
    glDeleteProgram(program);
    return false;
}

// Compile status is not queried here, because asking would wait for the compiler. A stage that
// fails to compile makes the link fail, so the error shows up in pollBuild() through the link log.
void ShaderProgram::startBuild(const char* vertexSource, const char* fragmentSource, const char* name) {
    release();
    name_ = name ? name : "";
    pending_ = glCreateProgram();
    const char* sources[2] = {vertexSource ? vertexSource : "", fragmentSource ? fragmentSource : ""};
    const GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i) {
        const GLuint shader = glCreateShader(types[i]);
        const char* text[2] = {kGlslVersionLine, sources[i]};
        glShaderSource(shader, 2, text, nullptr);
        glCompileShader(shader);
        glAttachShader(pending_, shader);
        // Flagged for deletion; the program keeps it alive until it is detached or deleted.
        glDeleteShader(shader);
    }
    glLinkProgram(pending_);
    state_ = BuildState::Pending;
}

ShaderProgram::BuildState ShaderProgram::pollBuild() {
    if (state_ != BuildState::Pending) return state_;
    GLint done = GL_FALSE;
    glGetProgramiv(pending_, GL_COMPLETION_STATUS_KHR, &done);
    if (done != GL_TRUE) return state_;
    const GLuint program = pending_;
    // Cleared before the link check, which may delete the program; otherwise release() would
    // delete the same name again.
    pending_ = 0;
    if (!linkSucceeded(program)) {
        state_ = BuildState::Failed;
        return state_;
    }
    program_ = program;
    state_ = BuildState::Ready;
    return state_;
}

void ShaderProgram::release() {
    if (program_) glDeleteProgram(program_);
    if (pending_) glDeleteProgram(pending_);
    program_ = pending_ = 0;
    state_ = BuildState::Idle;
    // Locations belong to one linked program, and the next one may number its uniforms
    // differently.
    uniforms_.clear();
}

GLint ShaderProgram::uniformLocation(const char* name) {
    if (!program_ || !name) return -1;
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    GLint location = glGetUniformLocation(program_, name);
    // A missing uniform is stored as -1 too, so asking for it again costs no GL call.
    uniforms_.emplace(name, location);
    return location;
}

void ShaderProgram::bindTexture(const char* sampler, int unit, GLuint texture) {
    if (unit < 0) unit = 0;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint location = uniformLocation(sampler);
    // The texture is bound even when the sampler is not active; only the uniform write is skipped.
    // glUniform1i writes to the current program, which must therefore be this one.
    if (location >= 0) glUniform1i(location, unit);
}
