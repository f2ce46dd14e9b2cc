/*
 * Ties a window, the world's render system and SDL input together, and paces frames. Opening goes
 * window first, then renderer, then screen size, then input, because each step uses what the one
 * before it made. The destructor cuts the world's links before the members die, and the wait
 * between frames keeps its state in the time of the previous call.
 */
#include "engine/platform/Platform.h"

#include <thread>

#include "engine/platform/AppLifecycle.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/World.h"

namespace engine {

std::unique_ptr<Platform> Platform::Open(World& world, const PlatformSettings& settings, std::string& error) {
    WindowSettings windowSettings;
    windowSettings.title = settings.title;
    windowSettings.width = settings.width;
    windowSettings.height = settings.height;
    windowSettings.vsync = settings.vsync;
    windowSettings.offscreen = settings.offscreen;
    windowSettings.icon = settings.icon;
    std::unique_ptr<Window> window = Window::Open(windowSettings, error);
    if (!window) return nullptr;
    RenderSystem& renderSystem = world.GetExtension<RenderSystem>();
    if (!renderSystem.Attach(*window)) {
        error = "the renderer could not start in the GL context";
        return nullptr;
    }
    const Vec2 drawable = window->GetDrawableSize();
    // Fits to drawable pixels, which can outnumber the window's points on a high-density display.
    world.GetExtension<Screen>().FitWindow(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
    std::unique_ptr<Platform> platform(new Platform(world, std::move(window), renderSystem));
    if (!settings.offscreen) {
        platform->input = std::make_unique<SdlInput>(*platform->window, &world.GetExtension<AppLifecycle>(),
                                                     &world.GetExtension<Screen>());
        // The world gets a plain pointer while the platform keeps ownership, so the destructor has
        // to take it back.
        world.GetInput().SetSource(platform->input.get());
    }
    return platform;
}

Platform::Platform(World& owner, std::unique_ptr<Window> ownWindow, RenderSystem& renderer)
    : world(owner), window(std::move(ownWindow)), renderSystem(renderer) {}

Platform::~Platform() {
    // Clears the source only if it is still this one; a source installed later by other code stays
    // in place.
    if (input && world.GetInput().GetSource() == input.get()) world.GetInput().SetSource(nullptr);
    // Runs while the window member, and with it the GL context, still exists.
    renderSystem.Detach();
}

float Platform::WaitForNextFrame() {
    using Clock = std::chrono::steady_clock;
    const int target = world.GetTime().targetFrameRate;
    const bool vsyncPaces = window->IsVsync() && !window->IsOffscreen();
    // A target of 60 puts the next frame about 16.7 ms after the last one; zero or less means no
    // wait.
    if (!firstFrame && target > 0 && !vsyncPaces) {
        const auto due =
            lastFrame + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
        std::this_thread::sleep_until(due);
    }
    const Clock::time_point now = Clock::now();
    // The first call has no earlier frame to measure from, so it answers 0.
    const float seconds = firstFrame ? 0.0f : std::chrono::duration<float>(now - lastFrame).count();
    lastFrame = now;
    firstFrame = false;
    return seconds;
}

}  // namespace engine
