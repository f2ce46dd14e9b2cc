#pragma once
// Draws a UI draw list over the frame: one draw call per batch, textures uploaded on first use and
// again when they change, clipping by scissor. Needs the GL context it was set up in.
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/render/ShaderProgram.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class UiPass {
public:
    UiPass() = default;
    ~UiPass() { Release(); }
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    bool Setup();
    void Release();
    // Draws into the bound framebuffer of `width` × `height` pixels; answers the draw calls made.
    // Model batches go to `drawModel` (which answers its draw calls) in their place in the order.
    int Draw(const UiDrawList& list, int width, int height, const std::function<int(const UiBatch&)>& drawModel);

private:
    struct GpuTexture {
        std::weak_ptr<Texture> source;
        uint32_t version = 0;
        unsigned id = 0;
        int wrap = -1;
    };
    unsigned Bind(const std::shared_ptr<Texture>& texture);
    void PurgeFreed();

    ShaderProgram program;
    unsigned vao = 0, vbo = 0;
    std::unordered_map<const Texture*, GpuTexture> textures;
    int frames = 0;
};

}  // namespace engine
