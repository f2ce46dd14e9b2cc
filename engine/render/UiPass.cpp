/*
 * Uploads a draw list's vertices in one go and draws its batches in list order, so later ones
 * cover earlier ones. Setup must have succeeded first; until then Draw makes no draw calls. Bind
 * keeps one GPU copy per texture and refreshes it when the texture's version moves, while
 * PurgeFreed drops copies whose texture no longer exists. Model batches are handed to the caller's
 * function, after which the UI's own GL state is put back.
 */
#include "engine/render/UiPass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int PURGE_INTERVAL = 300;  // frames between sweeps of freed textures' GPU copies

// Positions are pixels from the bottom-left corner. On a 540 × 960 screen, (270, 960) becomes (0,
// 1), the middle of the top edge.
const char* VERTEX_SOURCE = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* FRAGMENT_SOURCE = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 fragColor;
void main() { fragColor = texture(u_texture, v_uv) * v_color; }
)";

}  // namespace

bool UiPass::Setup() {
    if (!program.LoadFromSource("ui", VERTEX_SOURCE, FRAGMENT_SOURCE)) return false;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    // Each glVertexAttribPointer call records the buffer bound at that moment, so the vbo has to
    // be bound before the attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    return true;
}

void UiPass::Release() {
    program.Release();
    for (auto& [key, texture] : textures)
        if (texture.id) glDeleteTextures(1, &texture.id);
    textures.clear();
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    // Zeroed ids keep a later call, such as the destructor's, from deleting anything twice, and
    // make Draw return early.
    vao = vbo = 0;
}

unsigned UiPass::Bind(const std::shared_ptr<Texture>& texture) {
    GpuTexture& entry = textures[texture.get()];
    const int wrap = texture->wrap == Texture::Wrap::REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // The map is keyed by address, and a new texture can land where a freed one was. The weak
    // pointer tells them apart: the freed texture's pointer locks to null, so the entry counts as
    // outdated and the new pixels go into the same GL texture.
    const bool current = entry.id && entry.source.lock() == texture && entry.version == texture->GetVersion();
    if (!entry.id) glGenTextures(1, &entry.id);
    glBindTexture(GL_TEXTURE_2D, entry.id);
    if (!current) {
        entry.source = texture;
        entry.version = texture->GetVersion();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->GetWidth(), texture->GetHeight(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture->Pixels().data());
        // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave
        // the texture incomplete, so a filter without them is set with each upload.
        const int filter = texture->filterLinear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // -1 equals neither wrap mode, which forces the wrap parameters to be set below.
        entry.wrap = -1;
    }
    if (entry.wrap != wrap) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        entry.wrap = wrap;
    }
    return entry.id;
}

void UiPass::PurgeFreed() {
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.source.expired()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

int UiPass::Draw(const UiDrawList& list, int width, int height, const std::function<int(const UiBatch&)>& drawModel) {
    // Counted before the early return, so frames with an empty UI still lead to a sweep; the first
    // comes with call 300.
    if (++frames % PURGE_INTERVAL == 0) PurgeFreed();
    if (list.batches.empty() || !vao) return 0;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    // Restores what a model draw may have changed. Scissoring is left to each batch, and the blend
    // function stays as the caller set it.
    const auto useUiState = [&] {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        program.Use();
        glUniform2f(program.Uniform("u_screen"), static_cast<float>(width), static_cast<float>(height));
        glUniform1i(program.Uniform("u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(vao);
    };
    useUiState();
    int calls = 0;
    for (const UiBatch& batch : list.batches) {
        if (batch.model) {
            glBindVertexArray(0);
            // A clip left over from the batch before would otherwise cut the model off.
            glDisable(GL_SCISSOR_TEST);
            if (drawModel) calls += drawModel(batch);
            useUiState();
            continue;
        }
        if (batch.count == 0 || !batch.texture) continue;
        if (batch.clipped) {
            // The clip grows outwards to whole pixels: from 10.3 to 20.2 gives x = 10 and w = 21 -
            // 10 = 11. An inverted clip comes out as 0 and the batch is skipped, since glScissor
            // rejects negative sizes.
            const int x = static_cast<int>(std::floor(batch.clip.min.x));
            const int y = static_cast<int>(std::floor(batch.clip.min.y));
            const int w = std::max(0, static_cast<int>(std::ceil(batch.clip.max.x)) - x);
            const int h = std::max(0, static_cast<int>(std::ceil(batch.clip.max.y)) - y);
            if (w == 0 || h == 0) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, w, h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        Bind(batch.texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
        ++calls;
    }
    glBindVertexArray(0);
    // A scissor left on would also limit later clears. Culling comes back on, but the depth test
    // stays off for whatever is drawn next.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    return calls;
}

}  // namespace engine
