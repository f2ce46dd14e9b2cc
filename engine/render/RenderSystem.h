#pragma once
// The world's renderer: in the frame's render step it draws every enabled camera's view of the
// world into an offscreen framebuffer (multisampled, with depth and stencil), then the UI, then
// shows it in the window. Headless runs without it, or with an offscreen window
// when a screenshot is wanted.
//
// Per camera, in order: clear (sky gradient, colour or depth), the shadow map, the openings into
// the stencil, the grounds around them, the openings' rims and pits, opaque batches, then blended
// batches back to front. A batch is everything drawn with one mesh and one material (renderers and
// particles alike): one instanced draw call however many it holds. A camera carrying an enabled
// GrayscaleEffect then has its view turned to grey. After every camera, the UI pass
// draws the canvases in UiSystem's batches (models under a canvas included, in its order), and
// last the overlays.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/platform/Window.h"
#include "engine/scene/World.h"

namespace engine {

class RenderWorld;

// Something drawn over the finished frame, after the UI (developer overlays). It makes its GL
// objects when first drawn and is told to free them before their context goes away.
class RenderOverlay {
public:
    virtual ~RenderOverlay() = default;
    // Draws into the bound framebuffer of `width` × `height` pixels.
    virtual void DrawOverlay(int width, int height) = 0;
    // Frees the GL objects; the context is current.
    virtual void ReleaseGraphics() = 0;
};

class RenderSystem final : public WorldExtension, public GraphicsContextUser {
public:
    explicit RenderSystem(World& world);
    ~RenderSystem() override;

    // Draws into `window`'s context from now on: loads the shaders from Paths::Current().assets /
    // "shaders" (with fallbacks) and makes the GL objects. False when the context is unusable.
    bool Attach(Window& window);
    // Releases the GL objects; the render step then draws nothing.
    void Detach();
    bool IsAttached() const { return window != nullptr; }
    Window* GetWindow() const { return window; }

    // While disabled the render step does nothing (a headless run renders only its last frame).
    void SetEnabled(bool value) { enabled = value; }
    bool IsEnabled() const { return enabled; }
    // Samples per pixel of the world's framebuffer (1: no multisampling); clamped to the driver's.
    void SetSamples(int value) { requestedSamples = value; }

    // Overlays draw in the order added; remove one before it is destroyed.
    void AddOverlay(RenderOverlay* overlay);
    void RemoveOverlay(RenderOverlay* overlay);

    // Draws one frame now; the render hook calls this every frame.
    void RenderFrame();
    // Draw calls of the last rendered frame: sky, shadow pass, openings, grounds and batches, UI batches.
    int DrawCallCount() const { return drawCalls; }
    int FramesRendered() const { return framesRendered; }

    // The last rendered frame as RGBA rows from the top; false when nothing was rendered yet.
    bool ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height) const;
    // Writes the last rendered frame as a PNG (atomically); false with an error logged on failure.
    bool SaveScreenshot(const std::filesystem::path& path) const;

    void OnContextLost() override { Detach(); }

private:
    struct Gpu;

    World& world;
    RenderWorld& renderWorld;
    Window* window = nullptr;
    std::unique_ptr<Gpu> gpu;
    std::vector<RenderOverlay*> overlays;
    int hookId = 0;
    bool enabled = true;
    int requestedSamples = 4;
    int drawCalls = 0;
    int framesRendered = 0;
};

}  // namespace engine
