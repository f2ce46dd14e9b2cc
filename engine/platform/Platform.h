#pragma once
// The desktop platform in one piece: the window with its GL context, the world's render system
// drawing into it, and (for a visible window) SDL input as the world's input source, reporting
// pause and resume to the world's AppLifecycle.
//
//   windowed:            auto platform = Platform::Open(world, {}, error);
//                        while (...) { world.RunFrame(platform->WaitForNextFrame()); ... }
//   headless screenshot: auto platform = Platform::Open(world, {.offscreen = true}, error);
//                        ...run frames...; platform->GetRenderSystem().SaveScreenshot("out.png");
//   headless:            no Platform at all; nothing is drawn.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/SdlInput.h"
#include "engine/platform/Window.h"

namespace engine {

class World;
class RenderSystem;

struct PlatformSettings {
    std::string title = "Blockfall";
    int width = 540;  // window size, or the offscreen frame size
    int height = 960;
    bool vsync = true;
    // No visible window and no SDL input (SDL's offscreen driver): headless screenshots.
    bool offscreen = false;
    std::filesystem::path icon;  // the window's icon (WindowSettings::icon)
};

class Platform {
public:
    // Opens the window and attaches the world's render system; for a visible window SDL input becomes
    // the world's input source. Null with `error` set when no window or context can be had.
    static std::unique_ptr<Platform> Open(World& world, const PlatformSettings& settings, std::string& error);
    // Detaches the render system and the input source from the world: destroy it before the world.
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Window& GetWindow() { return *window; }
    RenderSystem& GetRenderSystem() { return renderSystem; }
    SdlInput* GetInput() { return input.get(); }  // null offscreen

    // Waits so frames keep to the world's Time::targetFrameRate (unless vertical sync already paces
    // a visible window), then answers the real seconds since the previous call.
    float WaitForNextFrame();

private:
    Platform(World& world, std::unique_ptr<Window> window, RenderSystem& renderSystem);

    World& world;
    std::unique_ptr<Window> window;
    RenderSystem& renderSystem;
    std::unique_ptr<SdlInput> input;
    std::chrono::steady_clock::time_point lastFrame;
    bool firstFrame = true;
};

}  // namespace engine
