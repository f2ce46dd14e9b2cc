/*
 * Turns background and focus changes into a single paused state and tells listeners when that
 * state flips. Both setters read IsPaused before changing their field, and Announce compares it
 * with the new answer, so a change that leaves it the same stays silent.
 */
#include "engine/platform/AppLifecycle.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"

namespace engine {

void AppLifecycle::SetInBackground(bool value) {
    const bool wasPaused = IsPaused();
    inBackground = value;
    Announce(wasPaused);
}

void AppLifecycle::SetFocused(bool value) {
    const bool wasPaused = IsPaused();
    focused = value;
    Announce(wasPaused);
}

int AppLifecycle::AddListener(Listener listener) {
    // The entry gets the current id and the return then advances it, so the caller holds the
    // stored id.
    listeners.push_back({nextId, std::move(listener)});
    return nextId++;
}

void AppLifecycle::RemoveListener(int id) {
    std::erase_if(listeners, [id](const Entry& entry) { return entry.id == id; });
}

void AppLifecycle::Announce(bool wasPaused) {
    const bool paused = IsPaused();
    if (paused == wasPaused) return;
    // A copy: a listener may add or remove listeners while it is called.
    const std::vector<Entry> current = listeners;
    for (const Entry& entry : current) {
        // Looks in the live list, so a listener removed by an earlier one is skipped; one just
        // added waits for the next change.
        const bool stillListening =
            std::any_of(listeners.begin(), listeners.end(), [&](const Entry& e) { return e.id == entry.id; });
        if (!stillListening) continue;
        try {
            entry.listener(paused);
        } catch (const std::exception& e) {
            Log::Exception(e.what(), "AppLifecycle");
        } catch (...) {
            Log::Exception("unknown exception", "AppLifecycle");
        }
    }
}

}  // namespace engine
