/*
 * Opens an SDL window with an OpenGL ES context, and wraps the calls that size, title, present and
 * close it. Opening is a strict sequence: video driver, context attributes, GL library, window,
 * context, then the settings that need a current context. Each failure fills the error text and
 * returns null, and the half-built object's destructor releases whatever had been made by then. On
 * closing, the registered context user is told while the context is still current.
 */
#include "engine/platform/Window.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/ui/Texture.h"

namespace engine {

namespace {

constexpr const char* LOG_TAG = "WINDOW";
constexpr int GLES_MAJOR = 3;
constexpr int GLES_MINOR = 0;

// Drivers that open no visible window; a windowed run that lands on one would play invisibly.
bool IsInvisibleDriver(const std::string& driver) { return driver == "offscreen" || driver == "dummy"; }

}  // namespace

bool Window::ShowErrorMessage(const std::string& title, const std::string& message) {
    // SDL answers 0 on success; the null parent lets the box appear before any window exists.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) == 0;
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error) {
    if (settings.width <= 0 || settings.height <= 0) {
        error = "window size must be positive, got " + std::to_string(settings.width) + "x" +
                std::to_string(settings.height);
        return nullptr;
    }
    if (settings.offscreen) {
        // Hints only count before the video subsystem starts; a later offscreen window in a process
        // that already opened a visible one keeps the first driver (checked below).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // No window events arrive offscreen, so let Ctrl-C end a headless run the ordinary way.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
    // SDL video and its GL library start once and stay loaded for the process: unloading them with
    // the last window reloads the GL driver for the next one and leaks a little inside Mesa each time.
    static bool glLibraryLoaded = false;
    // Starts video only if it isn't running yet, so a later window reuses the driver of the first.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video could not start: ") + SDL_GetError();
        return nullptr;
    }
    // Created this early so that each return below cleans up through the destructor, which accepts
    // a null window or context.
    std::unique_ptr<Window> window(new Window());
    window->offscreen = settings.offscreen;
    window->videoDriver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // The driver can't be switched while video is running, so an offscreen request after a visible
    // window fails here.
    if (settings.offscreen && window->videoDriver != "offscreen") {
        error = "an offscreen window was asked for, but SDL video already runs on '" + window->videoDriver + "'";
        return nullptr;
    }
    const char* forcedDriver = std::getenv("SDL_VIDEODRIVER");
    // An invisible driver is an error only when SDL picked it by itself; a non-empty
    // SDL_VIDEODRIVER counts as a deliberate choice and is let through.
    if (!settings.offscreen && IsInvisibleDriver(window->videoDriver) && !(forcedDriver && *forcedDriver)) {
        error = "no display available (SDL fell back to its '" + window->videoDriver +
                "' video driver); run with --headless";
        return nullptr;
    }

    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, GLES_MAJOR);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, GLES_MINOR);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // After the attributes: which library loads depends on the ES profile.
    if (!glLibraryLoaded) {
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            error = std::string("no OpenGL library: ") + SDL_GetError();
            return nullptr;
        }
        // Set only after success, so a failed load is tried again by the next call.
        glLibraryLoaded = true;
    }

    // With high DPI allowed, the drawable can hold more pixels than the window has points, which
    // is why the two sizes are asked for separately.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      settings.width, settings.height, flags);
    if (!window->window) {
        error = std::string("the window could not be created: ") + SDL_GetError();
        return nullptr;
    }
    // SDL also makes the new context current, which the version check, glGetString and the swap
    // interval below rely on.
    window->context = SDL_GL_CreateContext(window->window);
    if (!window->context) {
        error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    // Epoxy gives the version as major * 10 + minor, so the limit is 30: ES 3.2 reads as 32 and
    // passes, ES 2.0 reads as 20 and fails. A desktop GL context is turned down whatever its
    // version.
    if (epoxy_is_desktop_gl() || epoxy_gl_version() < GLES_MAJOR * 10 + GLES_MINOR) {
        error = "the driver gave no OpenGL ES 3.0 context (got version " + std::to_string(epoxy_gl_version()) + ")";
        return nullptr;
    }
    const GLubyte* rendererName = glGetString(GL_RENDERER);
    // glGetString may answer null, which must not be put into a std::string.
    window->glRenderer = rendererName ? reinterpret_cast<const char*>(rendererName) : "unknown";
    window->SetVsync(settings.vsync);
    if (!settings.icon.empty()) window->SetIcon(settings.icon);
    Log::Info("Opened " + std::to_string(settings.width) + "x" + std::to_string(settings.height) + " on '" +
                  window->videoDriver + "' with " + window->glRenderer,
              LOG_TAG);
    return window;
}

Window::~Window() {
    if (context) {
        // The context user can only delete its GL objects while their context is current, so this
        // comes before the notice, and the context and window go last.
        SDL_GL_MakeCurrent(window, context);
        if (contextUser) contextUser->OnContextLost();
        SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
}

Vec2 Window::GetSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

Vec2 Window::GetDrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

void Window::SetVsync(bool enabled) {
    // Records what the driver accepted, not what was asked for: a refusal leaves it false, and
    // frame pacing then falls back to sleeping. Offscreen a refusal is not logged.
    vsync = enabled && SDL_GL_SetSwapInterval(1) == 0;
    if (!enabled) SDL_GL_SetSwapInterval(0);
    if (enabled && !vsync && !offscreen) Log::Warning(std::string("Vertical sync refused: ") + SDL_GetError(), LOG_TAG);
}

void Window::Minimize() {
    if (!offscreen && window) SDL_MinimizeWindow(window);
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window, title.c_str()); }

bool Window::SetIcon(const std::filesystem::path& file) {
    const std::shared_ptr<Texture> picture = Texture::LoadPng(file);
    if (!picture) {
        Log::Warning("The window keeps its default icon", LOG_TAG);
        return false;
    }
    // The texture's rows run from the bottom; SDL's from the top.
    const int w = picture->GetWidth(), h = picture->GetHeight();
    // Four bytes per pixel, so a 32 pixel wide picture has rows of 128 bytes.
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> pixels(row * h);
    // Copies the rows in reverse order: for a height of 32, row 0 of the copy comes from row 31 of
    // the texture.
    for (int y = 0; y < h; ++y)
        std::copy_n(picture->Pixels().data() + static_cast<size_t>(h - 1 - y) * row, row, pixels.data() + y * row);
    // The surface borrows the pixel buffer instead of copying it, so the buffer has to outlive the
    // surface; it does, being released only when the function returns.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, static_cast<int>(row), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Warning("The window keeps its default icon: " + std::string(SDL_GetError()), LOG_TAG);
        return false;
    }
    SDL_SetWindowIcon(window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
    hasIcon = true;
    return true;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window); }

void Window::MakeCurrent() { SDL_GL_MakeCurrent(window, context); }

}  // namespace engine
