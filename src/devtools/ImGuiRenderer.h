#pragma once
// Draws Dear ImGui's draw data with OpenGL ES 3.0 into the bound framebuffer: one shader, one
// vertex and index buffer, the font atlas as a texture. Needs the GL context it was made in.
#include "engine/render/ShaderProgram.h"

struct ImDrawData;

namespace blockfall {

class ImGuiRenderer {
public:
    ImGuiRenderer() = default;
    ~ImGuiRenderer() { Release(); }
    ImGuiRenderer(const ImGuiRenderer&) = delete;
    ImGuiRenderer& operator=(const ImGuiRenderer&) = delete;

    // Makes the GL objects and uploads the current ImGui context's font atlas; false on failure.
    bool Setup();
    void Release();
    bool IsSetUp() const { return vao != 0; }
    // Draws over a framebuffer of `width` × `height` pixels (origin bottom left).
    void Render(const ImDrawData& data, int width, int height);

private:
    engine::ShaderProgram program;
    unsigned vao = 0, vbo = 0, ibo = 0, fontTexture = 0;
};

}  // namespace blockfall
