#pragma once
// A linked GLSL ES 3.00 program from assets/shaders/NAME.vert and NAME.frag. A missing or broken
// shader logs why and links a built-in fallback that paints everything magenta, so the fault shows.
#include <filesystem>
#include <string>
#include <unordered_map>

namespace engine {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram() { Release(); }
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Needs a current GL context. False only when even the fallback fails (no usable context).
    bool Load(const std::filesystem::path& folder, const std::string& name);
    // Builds a program the engine carries in its own code; a failure logs and links the fallback.
    bool LoadFromSource(const std::string& name, const std::string& vertex, const std::string& fragment);
    void Release();  // needs the context the program was made in

    unsigned GetId() const { return program; }
    bool IsFallback() const { return fallback; }
    const std::string& GetName() const { return name; }
    int Uniform(const char* uniformName);  // location, cached; -1 when the program lacks it
    void Use() const;

    // The magenta program's sources, used when a shader can't be built.
    static const char* FallbackVertexSource();
    static const char* FallbackFragmentSource();

private:
    unsigned program = 0;
    bool fallback = false;
    std::string name;
    std::unordered_map<std::string, int> uniforms;
};

}  // namespace engine
