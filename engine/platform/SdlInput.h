#pragma once
// The real input source: SDL events of the window turned into the frame's input events.
#include <functional>
#include <optional>
#include <vector>

#include "engine/input/Input.h"

union SDL_Event;

namespace engine {

class AppLifecycle;
class Window;
class Screen;

class SdlInput final : public InputSource {
public:
    // Background, foreground and focus changes go to `lifecycle` (if given), whose listeners the
    // game subscribes to; they are reported from Poll, in the frame's input step.
    // Pointer positions are given in the play area of `screen` (if given), not the whole window.
    explicit SdlInput(Window& window, AppLifecycle* lifecycle = nullptr, const Screen* screen = nullptr)
        : window(window), lifecycle(lifecycle), screen(screen) {}

    // Drains SDL's queue. The left mouse button and the first finger down are the primary pointer,
    // in drawable pixels with the origin at the bottom left; closing the window asks to quit.
    void Poll(int frame, std::vector<InputEvent>& events) override;
    // Turns one SDL event into input events and listener calls; Poll feeds every queued event here.
    void Handle(const SDL_Event& event, std::vector<InputEvent>& events);

    // SDL key code to the engine's key; nullopt for keys the game does not use.
    static std::optional<Key> MapKey(int sdlKeyCode);

    // Sees every SDL event before the game does; answering true keeps the event from the game
    // (an overlay such as a developer console that has the keyboard or mouse). Null removes it.
    using EventFilter = std::function<bool(const SDL_Event&)>;
    void SetEventFilter(EventFilter value) { filter = std::move(value); }

private:
    Vec2 WindowPointToPixels(float x, float y) const;
    Vec2 TouchToPixels(float x, float y) const;
    void SetInBackground(bool value);
    void SetFocused(bool value, std::vector<InputEvent>& events);

    Window& window;
    AppLifecycle* lifecycle;
    const Screen* screen;
    EventFilter filter;
    bool mouseDown = false;
    std::optional<long long> primaryFinger;  // the SDL finger id acting as the pointer
    Vec2 lastPointer{0.0f};
};

}  // namespace engine
