#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

void ScriptedInput::At(int frame, InputEvent event) { timed.emplace_back(frame, event); }

void ScriptedInput::Next(InputEvent event) { pending.push_back(event); }

void ScriptedInput::Poll(int frame, std::vector<InputEvent>& events) {
    for (const auto& [at, event] : timed)
        if (at == frame) events.push_back(event);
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
                if (!keyHeld[Index(event.key)]) keyDown[Index(event.key)] = true;
                keyHeld[Index(event.key)] = true;
                break;
            case InputEvent::Kind::KEY_UP:
                if (keyHeld[Index(event.key)]) keyUp[Index(event.key)] = true;
                keyHeld[Index(event.key)] = false;
                break;
            case InputEvent::Kind::QUIT:
                quitRequested = true;
                break;
        }
    }
}

}  // namespace engine
