/*
 * Builds GL programs from a vertex and a fragment source, read from files or handed in, and puts a
 * built-in pair in their place when that fails. Both loaders release the former program first,
 * then go through Link, which compiles the two stages and reports the step it stopped at with the
 * driver's log. Program id 0 stands for nothing loaded, and cached uniform locations are dropped
 * together with the program they belong to.
 */
#include "engine/render/ShaderProgram.h"

#include <optional>

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/files/Files.h"

namespace engine {

namespace {

constexpr const char* LOG_TAG = "Render";

// Compiles one stage; nullopt with the driver's log in `error` on failure.
std::optional<GLuint> Compile(GLenum stage, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing zero and is 0 when there is no log, so the buffer
    // gets at least one byte.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    // Assigning from c_str stops at the first zero, which leaves the terminator and any padding
    // out of the message.
    error = log.c_str();
    glDeleteShader(shader);
    return std::nullopt;
}

// `stage` is set before each step, so after a failure it still names the step that failed. Load
// relies on "vert" and "frag" being the file extensions too.
std::optional<GLuint> Link(const std::string& vertex, const std::string& fragment, std::string& stage,
                           std::string& error) {
    stage = "vert";
    std::optional<GLuint> vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return std::nullopt;
    stage = "frag";
    std::optional<GLuint> fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(*vs);
        return std::nullopt;
    }
    stage = "link";
    GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    // A shader attached to a program is only marked for deletion here; GL frees it when the
    // program goes, so nothing else has to remember the two ids.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    error = log.c_str();
    glDeleteProgram(program);
    return std::nullopt;
}

}  // namespace

const char* ShaderProgram::FallbackVertexSource() {
    // A mat4 attribute takes four consecutive locations, one per column, so a_model fills 4 to 7.
    return "#version 300 es\n"
           "layout(location = 0) in vec3 a_position;\n"
           "layout(location = 4) in mat4 a_model;\n"
           "uniform mat4 u_viewProjection;\n"
           "void main() { gl_Position = u_viewProjection * a_model * vec4(a_position, 1.0); }\n";
}

const char* ShaderProgram::FallbackFragmentSource() {
    return "#version 300 es\n"
           "precision mediump float;\n"
           "out vec4 fragColor;\n"
           "void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";
}

bool ShaderProgram::Load(const std::filesystem::path& folder, const std::string& programName) {
    Release();
    name = programName;
    const std::string vertexFile = programName + ".vert";
    const std::string fragmentFile = programName + ".frag";
    std::optional<std::string> vertex = ReadFile(folder / vertexFile);
    std::optional<std::string> fragment = ReadFile(folder / fragmentFile);
    if (!vertex || !fragment) {
        // When both files are unreadable, only the vertex file is named in the log.
        const std::filesystem::path missing = folder / (!vertex ? vertexFile : fragmentFile);
        Log::Error("SHADER: [" + missing.string() + "] failed to load; drawing with the fallback", LOG_TAG);
    } else {
        std::string stage, error;
        if (std::optional<GLuint> linked = Link(*vertex, *fragment, stage, error)) {
            program = *linked;
            fallback = false;
            return true;
        }
        // A compile error belongs to one file, such as NAME.vert, but a link error concerns the
        // pair, so then the bare program name is logged.
        const std::string file = stage == "link" ? programName : programName + "." + stage;
        Log::Error("SHADER: [" + file + "] failed to " + (stage == "link" ? "link" : "compile") + ": " + error +
                       "; drawing with the fallback",
                   LOG_TAG);
    }
    std::string stage, error;
    std::optional<GLuint> linked = Link(FallbackVertexSource(), FallbackFragmentSource(), stage, error);
    if (!linked) {
        Log::Error("SHADER: the fallback failed to build (" + error + ")", LOG_TAG);
        return false;
    }
    // True means that there is a program to draw with, not that the requested one was built;
    // IsFallback tells the two apart.
    program = *linked;
    fallback = true;
    return true;
}

bool ShaderProgram::LoadFromSource(const std::string& programName, const std::string& vertex,
                                   const std::string& fragment) {
    Release();
    name = programName;
    std::string stage, error;
    std::optional<GLuint> linked = Link(vertex, fragment, stage, error);
    if (linked) {
        program = *linked;
        fallback = false;
        return true;
    }
    // Logged before the second Link, which overwrites `stage` and `error`.
    Log::Error(
        "SHADER: [" + programName + "] failed to build (" + stage + "): " + error + "; drawing with the fallback",
        LOG_TAG);
    linked = Link(FallbackVertexSource(), FallbackFragmentSource(), stage, error);
    if (!linked) return false;
    program = *linked;
    fallback = true;
    return true;
}

void ShaderProgram::Release() {
    // With id 0 no GL call is made, so releasing twice, or without ever having loaded, needs no
    // context.
    if (program) glDeleteProgram(program);
    program = 0;
    uniforms.clear();
}

int ShaderProgram::Uniform(const char* uniformName) {
    auto found = uniforms.find(uniformName);
    if (found != uniforms.end()) return found->second;
    const int location = program ? glGetUniformLocation(program, uniformName) : -1;
    // Misses are stored as well: a uniform that is absent, or that the linker removed as unused,
    // is asked for once and then stays -1, a location the glUniform calls ignore. Release empties
    // the map because another program may place the same name elsewhere.
    uniforms.emplace(uniformName, location);
    return location;
}

void ShaderProgram::Use() const { glUseProgram(program); }

}  // namespace engine
