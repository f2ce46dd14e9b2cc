/*
 * Streams ImGui's draw lists through one vertex buffer and one index buffer, with a scissored draw
 * call per command. Setup must succeed first: it compiles the shader, records the vertex layout
 * and hands the font texture's name to ImGui, which gives it back in the draw commands. A nonzero
 * `vao` marks the renderer as set up, and Render does nothing without it. Render sets the GL state
 * it needs itself; afterwards it puts back only scissoring, depth writes and culling, so blending
 * stays on and the depth and stencil tests stay off.
 */
#include "src/devtools/ImGuiRenderer.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdint>

namespace blockfall {
namespace {

// The three locations must match the attribute indices that Setup enables and points into
// ImDrawVert.
constexpr const char* VERTEX_SOURCE = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

// Solid shapes go through the texture as well: ImGui points their uv at a white texel of the
// atlas, so one shader serves both text and fills.
constexpr const char* FRAGMENT_SOURCE = R"(#version 300 es
precision mediump float;
uniform sampler2D u_texture;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color * texture(u_texture, v_uv); }
)";

}  // namespace

bool ImGuiRenderer::Setup() {
    // A repeated Setup would otherwise overwrite the old object names and leak what they stand
    // for.
    Release();
    // A fallback program counts as failure too. Returning here leaves `vao` at 0, so IsSetUp stays
    // false.
    if (!program.LoadFromSource("imgui", VERTEX_SOURCE, FRAGMENT_SOURCE) || program.IsFallback()) return false;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // The vertex array remembers the index buffer bound while it is bound. Each attribute pointer
    // takes the GL_ARRAY_BUFFER of that moment, so `vbo` has to be bound before the pointers are
    // set.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const GLsizei stride = sizeof(ImDrawVert);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
    // The colour is four bytes, normalised for the shader: 255 arrives as 1.0 and 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));
    glBindVertexArray(0);

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    // Only level 0 is uploaded. GL's default minifying filter wants mipmaps, and without them the
    // texture would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // 4 is GL's default, put back for later uploads elsewhere.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture)));
    return true;
}

void ImGuiRenderer::Release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (fontTexture) glDeleteTextures(1, &fontTexture);
    // With the names at zero a second Release deletes nothing, which matters because both Setup
    // and the destructor call it.
    vao = vbo = ibo = fontTexture = 0;
    program.Release();
}

void ImGuiRenderer::Render(const ImDrawData& data, int width, int height) {
    if (!vao || width <= 0 || height <= 0 || data.CmdListsCount == 0) return;
    const ImVec2 origin = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The frame's alpha stays opaque, as the render system keeps it for screenshots.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);

    // ImGui's display space: origin top left, y down.
    const float left = origin.x, right = origin.x + data.DisplaySize.x;
    const float top = origin.y, bottom = origin.y + data.DisplaySize.y;
    // Column by column, as GL expects. For a display of 800 × 600 at (0, 0), x 0 and 800 become -1
    // and 1, while y 0 becomes 1 (top) and y 600 becomes -1 (bottom).
    const float projection[16] = {
        2.0f / (right - left),
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        2.0f / (top - bottom),
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        -1.0f,
        0.0f,
        (right + left) / (left - right),
        (top + bottom) / (bottom - top),
        0.0f,
        1.0f,
    };
    program.Use();
    glUniformMatrix4fv(program.Uniform("u_projection"), 1, GL_FALSE, projection);
    glUniform1i(program.Uniform("u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    // Follows ImGui's configured index size, so a build with 32-bit indices draws correctly too.
    constexpr GLenum INDEX_TYPE = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                     list.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
                     list.IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value, not a function that can be
                // called.
                if (command.UserCallback != ImDrawCallback_ResetRenderState) command.UserCallback(&list, &command);
                continue;
            }
            // Display units to framebuffer pixels, still with y down. With origin (0, 0) and scale
            // 2, the clip rectangle (10, 20)–(110, 70) becomes (20, 40)–(220, 140).
            const float clipLeft = (command.ClipRect.x - origin.x) * scale.x;
            const float clipTop = (command.ClipRect.y - origin.y) * scale.y;
            const float clipRight = (command.ClipRect.z - origin.x) * scale.x;
            const float clipBottom = (command.ClipRect.w - origin.y) * scale.y;
            // An empty box draws nothing, and a negative size would be a GL error.
            if (clipRight <= clipLeft || clipBottom <= clipTop) continue;
            // GL measures the box from the bottom: in a framebuffer 1200 high, the example above
            // starts at y 1200 - 140 = 1060 and is 200 × 100.
            glScissor(static_cast<GLint>(clipLeft), static_cast<GLint>(static_cast<float>(height) - clipBottom),
                      static_cast<GLsizei>(clipRight - clipLeft), static_cast<GLsizei>(clipBottom - clipTop));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(command.GetTexID())));
            // Without RendererHasVtxOffset ImGui keeps every command's vertex offset at 0.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), INDEX_TYPE,
                           reinterpret_cast<void*>(static_cast<intptr_t>(command.IdxOffset * sizeof(ImDrawIdx))));
        }
    }
    glBindVertexArray(0);
    // glClear obeys both the scissor box and the depth mask, so leaving either as set above would
    // spoil a later clear.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

}  // namespace blockfall
