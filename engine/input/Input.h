#pragma once
// Pointer (mouse or first finger) and key state for one frame, fed by an input source.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Key { ESCAPE, SPACE, ENTER, BACKSPACE, TAB, BACKQUOTE, LEFT, RIGHT, UP, DOWN,
                 A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
                 NUM_0, NUM_1, NUM_2, NUM_3, NUM_4, NUM_5, NUM_6, NUM_7, NUM_8, NUM_9,
                 F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, LEFT_SHIFT, RIGHT_SHIFT, COUNT };

// The key's name as printed on it ("R", "Escape", "F1").
std::string_view KeyName(Key key);

// Escape doubles as the phone's back key.
inline constexpr Key BACK_KEY = Key::ESCAPE;

struct InputEvent {
    enum class Kind { POINTER_DOWN, POINTER_MOVE, POINTER_UP, KEY_DOWN, KEY_UP, QUIT };
    Kind kind = Kind::POINTER_MOVE;
    Vec2 position{0.0f};  // screen pixels, origin at the bottom left, y up
    Key key = Key::ESCAPE;
};

// Where a frame's input comes from: SDL events in a window, a script in tests and bots.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Appends the events of frame `frame` (1-based) in the order they happened.
    virtual void Poll(int frame, std::vector<InputEvent>& events) = 0;
};

// Plays back events queued for given frames, or for the next frame polled.
class ScriptedInput final : public InputSource {
public:
    void At(int frame, InputEvent event);
    void Next(InputEvent event);  // delivered at the next Poll
    void PointerDown(Vec2 position) { Next({InputEvent::Kind::POINTER_DOWN, position}); }
    void PointerMove(Vec2 position) { Next({InputEvent::Kind::POINTER_MOVE, position}); }
    void PointerUp(Vec2 position) { Next({InputEvent::Kind::POINTER_UP, position}); }
    void KeyDown(Key key) { Next({InputEvent::Kind::KEY_DOWN, {}, key}); }
    void KeyUp(Key key) { Next({InputEvent::Kind::KEY_UP, {}, key}); }
    void Poll(int frame, std::vector<InputEvent>& events) override;

private:
    std::vector<std::pair<int, InputEvent>> timed;
    std::vector<InputEvent> pending;
};

class Input {
public:
    // Reads this frame's events from the source; pressed/released flags last one frame.
    void BeginFrame(int frame);
    void SetSource(InputSource* value) { source = value; }
    InputSource* GetSource() const { return source; }

    bool GetPointerDown() const { return pointerDown; }  // went down this frame
    bool GetPointer() const { return pointerHeld; }      // is down
    bool GetPointerUp() const { return pointerUp; }      // went up this frame
    Vec2 GetPointerPosition() const { return pointerPosition; }
    bool GetKeyDown(Key key) const { return keyDown[Index(key)]; }
    bool GetKey(Key key) const { return keyHeld[Index(key)]; }
    bool GetKeyUp(Key key) const { return keyUp[Index(key)]; }
    bool QuitRequested() const { return quitRequested; }
    // Pixels the pointer must travel before a press counts as a drag.
    static constexpr float DRAG_THRESHOLD_PIXELS = 10.0f;

private:
    static size_t Index(Key key) { return static_cast<size_t>(key); }
    static constexpr size_t KEY_COUNT = static_cast<size_t>(Key::COUNT);

    InputSource* source = nullptr;
    std::vector<InputEvent> events;
    bool pointerDown = false, pointerHeld = false, pointerUp = false, quitRequested = false;
    Vec2 pointerPosition{0.0f};
    std::array<bool, KEY_COUNT> keyDown{}, keyHeld{}, keyUp{};
};

}  // namespace engine
