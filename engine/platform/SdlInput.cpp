/*
 * Drains SDL's event queue and turns it into the engine's input events, with one pointer shared by
 * mouse and touch. A held mouse button and a tracked finger exclude each other, so the game sees a
 * single press at a time. The last pointer position is kept because losing focus ends a press
 * without bringing a position of its own. Background and focus changes bypass the event list and
 * go straight to the lifecycle object, if there is one.
 */
#include "engine/platform/SdlInput.h"

#include <SDL.h>

#include "engine/platform/AppLifecycle.h"
#include "engine/platform/Window.h"
#include "engine/render/Screen.h"

namespace engine {

std::optional<Key> SdlInput::MapKey(int code) {
    // Letters, digits and function keys are mapped by their distance from the first of the run, so
    // Key must list each run without gaps and in SDL's order: SDLK_c lies 2 after SDLK_a and
    // becomes Key::A + 2.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::NUM_0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_ESCAPE: return Key::ESCAPE;
        case SDLK_AC_BACK: return Key::ESCAPE;  // the phone's back key
        case SDLK_SPACE: return Key::SPACE;
        case SDLK_RETURN: return Key::ENTER;
        case SDLK_KP_ENTER: return Key::ENTER;
        case SDLK_BACKSPACE: return Key::BACKSPACE;
        case SDLK_TAB: return Key::TAB;
        case SDLK_BACKQUOTE: return Key::BACKQUOTE;
        case SDLK_LEFT: return Key::LEFT;
        case SDLK_RIGHT: return Key::RIGHT;
        case SDLK_UP: return Key::UP;
        case SDLK_DOWN: return Key::DOWN;
        case SDLK_LSHIFT: return Key::LEFT_SHIFT;
        case SDLK_RSHIFT: return Key::RIGHT_SHIFT;
        default: return std::nullopt;
    }
}

void SdlInput::Poll(int /*frame*/, std::vector<InputEvent>& events) {
    SDL_Event event;
    // Runs until the queue is empty. An event the filter claims never reaches Handle, so it
    // changes neither the pointer state nor the lifecycle.
    while (SDL_PollEvent(&event))
        if (!filter || !filter(event)) Handle(event, events);
}

Vec2 SdlInput::WindowPointToPixels(float x, float y) const {
    const Vec2 size = window.GetSize();
    const Vec2 drawable = window.GetDrawableSize();
    // The scale is pixels per point; a window reporting a zero size gets a scale of 1 instead of a
    // division by zero.
    const Vec2 scale = size.x > 0 && size.y > 0 ? drawable / size : Vec2(1.0f);
    // SDL counts whole points from the top; take the point's centre and flip to a bottom-left origin.
    const float offset = screen ? static_cast<float>(screen->GetOffsetX()) : 0.0f;
    // With a 540x960 window, a 1080x1920 drawable and no offset, the top left point (0, 0) becomes
    // (0.5 * 2, 959.5 * 2) = (1, 1919).
    return Vec2((x + 0.5f) * scale.x - offset, (size.y - (y + 0.5f)) * scale.y);
}

Vec2 SdlInput::TouchToPixels(float x, float y) const {
    const Vec2 drawable = window.GetDrawableSize();
    const float offset = screen ? static_cast<float>(screen->GetOffsetX()) : 0.0f;
    // SDL gives touches as fractions of the window from the top left, so no point scale is needed:
    // y = 0.25 in a drawable 1920 high becomes 0.75 * 1920 = 1440 from the bottom.
    return Vec2(x * drawable.x - offset, (1.0f - y) * drawable.y);
}

void SdlInput::Handle(const SDL_Event& event, std::vector<InputEvent>& events) {
    using Kind = InputEvent::Kind;
    switch (event.type) {
        case SDL_QUIT: events.push_back({Kind::QUIT}); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches also arrive as synthetic mouse events; the finger events below handle them.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // Drops a button event that changes nothing, such as the release that arrives after a
            // focus loss has already ended the press. A mouse press during a touch is ignored as
            // well.
            if (down == mouseDown || primaryFinger) break;
            mouseDown = down;
            lastPointer = WindowPointToPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            events.push_back({down ? Kind::POINTER_DOWN : Kind::POINTER_UP, lastPointer});
            break;
        }
        case SDL_MOUSEMOTION:
            // Motion is reported with or without a button held, unlike finger motion, which needs
            // a tracked finger.
            if (event.motion.which == SDL_TOUCH_MOUSEID || primaryFinger) break;
            lastPointer = WindowPointToPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            events.push_back({Kind::POINTER_MOVE, lastPointer});
            break;
        case SDL_FINGERDOWN:
            // Further fingers are ignored while one is tracked. If the first lifts, a second one
            // still resting on the glass does not take over; the next finger to go down does.
            if (primaryFinger || mouseDown) break;
            primaryFinger = static_cast<long long>(event.tfinger.fingerId);
            lastPointer = TouchToPixels(event.tfinger.x, event.tfinger.y);
            events.push_back({Kind::POINTER_DOWN, lastPointer});
            break;
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // Only the tracked finger moves or ends the press; the ids of other fingers fail this
            // test.
            if (!primaryFinger || *primaryFinger != static_cast<long long>(event.tfinger.fingerId)) break;
            lastPointer = TouchToPixels(event.tfinger.x, event.tfinger.y);
            if (event.type == SDL_FINGERUP) {
                primaryFinger.reset();
                events.push_back({Kind::POINTER_UP, lastPointer});
            } else {
                events.push_back({Kind::POINTER_MOVE, lastPointer});
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Holding a key makes SDL repeat its key-down event; skipping the repeats leaves one
            // KEY_DOWN per press.
            if (event.key.repeat) break;
            if (std::optional<Key> key = MapKey(event.key.keysym.sym))
                events.push_back({event.type == SDL_KEYDOWN ? Kind::KEY_DOWN : Kind::KEY_UP, {}, *key});
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        // The "will" and "did" events set the same state, so the second of a pair only repeats the
        // value.
        case SDL_APP_DIDENTERBACKGROUND: SetInBackground(true); break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND: SetInBackground(false); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                // SDL by default also sends SDL_QUIT when the last window closes, so one click can
                // put QUIT in the list twice.
                case SDL_WINDOWEVENT_CLOSE: events.push_back({Kind::QUIT}); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: SetInBackground(true); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: SetInBackground(false); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocused(true, events); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: SetFocused(false, events); break;
                default: break;
            }
            break;
        default: break;
    }
}

void SdlInput::SetInBackground(bool value) {
    if (lifecycle) lifecycle->SetInBackground(value);
}

void SdlInput::SetFocused(bool value, std::vector<InputEvent>& events) {
    // A press that the window will never see released must not leave a drag running.
    if (!value && (mouseDown || primaryFinger)) {
        // Both kinds of press are cleared before the release is queued, so a later real release
        // finds nothing held and adds no second POINTER_UP.
        mouseDown = false;
        primaryFinger.reset();
        events.push_back({InputEvent::Kind::POINTER_UP, lastPointer});
    }
    if (lifecycle) lifecycle->SetFocused(value);
}

}  // namespace engine
