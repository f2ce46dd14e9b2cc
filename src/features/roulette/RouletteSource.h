#pragma once
// What the start menu needs from the roulette: whether the free spin is ready, which badges its
// button. The roulette implements it and registers itself; while nothing is registered no spin is
// ever ready.

namespace blockfall {

class RouletteSource {
public:
    static inline RouletteSource* instance = nullptr;

    virtual ~RouletteSource() {
        if (instance == this) instance = nullptr;
    }

    // The free spin's time has come.
    virtual bool IsReady() const = 0;

    static bool FreeSpinReady() { return instance && instance->IsReady(); }
};

}  // namespace blockfall
