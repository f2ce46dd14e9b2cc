#pragma once
// The game's window and its OpenGL ES 3.0 context, on SDL2. One window per process.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Math.h"

struct SDL_Window;

namespace engine {

struct WindowSettings {
    std::string title = "Blockfall";
    int width = 540;  // window size in screen points; portrait 9:16 by default
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    // No visible window: SDL's "offscreen" video driver renders with Mesa into a pbuffer, which
    // needs no display server. Used for headless screenshots, render tests and benchmarks.
    bool offscreen = false;
    // A picture (PNG or any format stb_image reads) for the window's icon; none when empty. One
    // that can't be read is logged and the window opens without it.
    std::filesystem::path icon;
};

// Something holding GL objects of the window's context; told when the context goes away first.
class GraphicsContextUser {
public:
    virtual ~GraphicsContextUser() = default;
    virtual void OnContextLost() = 0;
};

class Window {
public:
    // Opens the window and makes its GLES 3.0 context current; null with `error` set on failure.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string& error);
    // A modal error box with an OK button, needing no open window; false when none can be shown
    // (no display).
    static bool ShowErrorMessage(const std::string& title, const std::string& message);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Vec2 GetSize() const;          // in screen points (mouse coordinates)
    Vec2 GetDrawableSize() const;  // in pixels (what the GL framebuffer holds)
    bool IsOffscreen() const { return offscreen; }
    bool IsVsync() const { return vsync; }
    void SetVsync(bool enabled);  // falls back to no sync, with a warning, if the driver refuses
    void SetTitle(const std::string& title);
    // Gives the window the picture in `file` as its icon; false, logged, when it can't be read.
    bool SetIcon(const std::filesystem::path& file);
    bool HasIcon() const { return hasIcon; }
    void Minimize();  // the desktop's "send to the background"; nothing offscreen
    void SwapBuffers();
    void MakeCurrent();
    const std::string& GetVideoDriver() const { return videoDriver; }
    const std::string& GetGlRenderer() const { return glRenderer; }
    SDL_Window* GetSdlWindow() const { return window; }

    // The one object (the render system) whose GL objects live in this context.
    void SetContextUser(GraphicsContextUser* user) { contextUser = user; }
    GraphicsContextUser* GetContextUser() const { return contextUser; }

private:
    Window() = default;

    SDL_Window* window = nullptr;
    void* context = nullptr;  // SDL_GLContext
    bool offscreen = false;
    bool vsync = false;
    bool hasIcon = false;
    std::string videoDriver;
    std::string glRenderer;
    GraphicsContextUser* contextUser = nullptr;
};

}  // namespace engine
