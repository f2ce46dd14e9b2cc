#pragma once
// The application's pause and resume notifications. The platform layer reports what the system
// says (the app went to the background or came back, the window lost or got the focus); the game
// listens. The app counts as paused while it is in the background or its window has no focus, and
// each change between paused and running is announced once. One per world.
#include <functional>
#include <vector>

#include "engine/scene/World.h"

namespace engine {

class AppLifecycle final : public WorldExtension {
public:
    using Listener = std::function<void(bool paused)>;  // true: paused, false: resumed

    explicit AppLifecycle(World& /*world*/) {}

    // Background and foreground (minimised and restored on the desktop).
    void SetInBackground(bool inBackground);
    // The window gained or lost the keyboard focus.
    void SetFocused(bool focused);

    bool IsPaused() const { return inBackground || !focused; }
    bool IsInBackground() const { return inBackground; }
    bool IsFocused() const { return focused; }

    // Listeners are called in the order added; the returned id removes one again.
    int AddListener(Listener listener);
    void RemoveListener(int id);

private:
    void Announce(bool wasPaused);

    bool inBackground = false;
    bool focused = true;
    struct Entry {
        int id;
        Listener listener;
    };
    std::vector<Entry> listeners;
    int nextId = 1;
};

}  // namespace engine
