#include "gl/ShaderProgram.h"

#include "fx/Log.h"

namespace {
constexpr GLsizei kInfoLogBytes = 4096;
}

GLuint ShaderProgram::compileStage(GLenum type, const char* source, bool& ok) {
    GLuint shader = glCreateShader(type);
    const char* text = source ? source : "";
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[kInfoLogBytes] = {};
        glGetShaderInfoLog(shader, kInfoLogBytes, nullptr, log);
        fx::logMessage("ORVEX shader '%s' (%s) compile failed: %s", name_.c_str(),
                       type == GL_VERTEX_SHADER ? "vs" : "fs", log);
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
        GLint linked = GL_FALSE;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (linked == GL_TRUE) {
            glDetachShader(program_, vs);
            glDetachShader(program_, fs);
        } else {
            char log[kInfoLogBytes] = {};
            glGetProgramInfoLog(program_, kInfoLogBytes, nullptr, log);
            fx::logMessage("ORVEX program '%s' link failed: %s", name_.c_str(), log);
            glDeleteProgram(program_);
            program_ = 0;
            ok = false;
        }
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    return ok;
}

void ShaderProgram::release() {
    if (program_) glDeleteProgram(program_);
    program_ = 0;
    uniforms_.clear();
}

GLint ShaderProgram::uniformLocation(const char* name) {
    if (!program_ || !name) return -1;
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    GLint location = glGetUniformLocation(program_, name);
    uniforms_.emplace(name, location);
    return location;
}

void ShaderProgram::bindTexture(const char* sampler, int unit, GLuint texture) {
    if (unit < 0) unit = 0;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint location = uniformLocation(sampler);
    if (location >= 0) glUniform1i(location, unit);
    glActiveTexture(GL_TEXTURE0);
}
