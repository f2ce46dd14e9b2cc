/*
 * Turns a frame's list of input events into state that game code can query. BeginFrame clears the
 * one-frame flags, asks the source for events and applies them in order; held keys, the held
 * pointer and its position carry over between frames. ScriptedInput is a source that replays
 * queued events through the same path.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <iterator>

namespace engine {

std::string_view KeyName(Key key) {
    static constexpr std::string_view NAMES[] = {
        "Escape", "Space", "Enter", "Backspace", "Tab", "BackQuote", "Left", "Right", "Up", "Down",
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
        "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "LeftShift", "RightShift"};
    // Checks the count but not the order: a new key must take the same place in the enum and in
    // this table.
    static_assert(std::size(NAMES) == static_cast<size_t>(Key::COUNT));
    const auto index = static_cast<size_t>(key);
    return index < std::size(NAMES) ? NAMES[index] : std::string_view("None");
}

void ScriptedInput::At(int frame, InputEvent event) { timed.emplace_back(frame, event); }

void ScriptedInput::Next(InputEvent event) { pending.push_back(event); }

void ScriptedInput::Poll(int frame, std::vector<InputEvent>& events) {
    for (const auto& [at, event] : timed)
        if (at == frame) events.push_back(event);
    // Entries for earlier frames go too, so an event queued for a frame that was never polled is
    // dropped.
    std::erase_if(timed, [frame](const auto& entry) { return entry.first <= frame; });
    events.insert(events.end(), pending.begin(), pending.end());
    pending.clear();
}

void Input::BeginFrame(int frame) {
    pointerDown = pointerUp = false;
    keyDown.fill(false);
    keyUp.fill(false);
    events.clear();
    if (source) source->Poll(frame, events);
    for (const InputEvent& event : events) {
        switch (event.kind) {
            case InputEvent::Kind::POINTER_DOWN:
                // A repeated press while held sets no new flag, but the second term keeps one
                // already set this frame.
                pointerDown = !pointerHeld || pointerDown;
                pointerHeld = true;
                pointerPosition = event.position;
                break;
            case InputEvent::Kind::POINTER_MOVE:
                pointerPosition = event.position;
                break;
            case InputEvent::Kind::POINTER_UP:
                if (pointerHeld) pointerUp = true;
                pointerHeld = false;
                pointerPosition = event.position;
                break;
            case InputEvent::Kind::KEY_DOWN:
                // Auto-repeat sends further KEY_DOWN events for a held key; only the first counts
                // as a press.
                if (!keyHeld[Index(event.key)]) keyDown[Index(event.key)] = true;
                keyHeld[Index(event.key)] = true;
                break;
            case InputEvent::Kind::KEY_UP:
                if (keyHeld[Index(event.key)]) keyUp[Index(event.key)] = true;
                keyHeld[Index(event.key)] = false;
                break;
            case InputEvent::Kind::QUIT:
                // BeginFrame doesn't reset this, so a quit request stays set.
                quitRequested = true;
                break;
        }
    }
}

}  // namespace engine
