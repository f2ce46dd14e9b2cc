#pragma once
// The recipes of the game's sound effects, one function per file in assets/sounds.
#include <functional>
#include <string>
#include <vector>

#include "tools/sounds/Synth.h"

namespace sounds {

struct Recipe {
    std::string fileName;             // "win.wav"
    std::function<Signal()> render;
};

std::vector<Recipe> AllRecipes();

}  // namespace sounds
