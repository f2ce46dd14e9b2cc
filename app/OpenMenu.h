#pragma once
// --open NAME: once the first level is up behind the start menu, presses the start menu's bottom
// button of that type (SKINS, CHALLENGE, ROULETTE …, any case), as a tap on it would. A button
// that is not in the bar, or is still locked at the player's level, is refused with a message.
#include <string>

namespace blockfall {

class OpenMenu {
public:
    explicit OpenMenu(std::string name) : name(std::move(name)) {}

    // Called after each frame; true once done (pressed, or refused with `error` set).
    bool Step();
    bool IsDone() const { return done; }
    const std::string& Error() const { return error; }

private:
    std::string name;
    bool done = false;
    std::string error;
};

}  // namespace blockfall
