#pragma once
// The palette every screen shares: the build's signature colour for the main actions, green for
// "next" and "claim", red for failure, gold for gems and rewards, white panels on a dim backdrop.
#include <algorithm>

#include "engine/core/Math.h"
#include "src/core/App.h"

namespace blockfall {

struct UiColors {
    static constexpr engine::Color GREEN{0.30f, 0.80f, 0.38f, 1.0f};   // next, claim, continue
    static constexpr engine::Color RED{0.94f, 0.32f, 0.33f, 1.0f};     // fail, close, lethal
    static constexpr engine::Color GOLD{1.00f, 0.76f, 0.16f, 1.0f};    // gems, rewards, stars
    static constexpr engine::Color ORANGE{1.00f, 0.55f, 0.20f, 1.0f};  // offers, badges
    static constexpr engine::Color PURPLE{0.58f, 0.40f, 0.95f, 1.0f};  // skins, bonus levels
    static constexpr engine::Color GREY{0.70f, 0.73f, 0.78f, 1.0f};    // locked, disabled
    static constexpr engine::Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::Color PANEL{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::Color PANEL_INSET{0.93f, 0.95f, 0.98f, 1.0f};  // wells and rows inside a panel
    static constexpr engine::Color DIM{0.04f, 0.06f, 0.14f, 0.62f};          // behind a modal panel
    static constexpr engine::Color SHADOW{0.0f, 0.02f, 0.10f, 0.28f};
    static constexpr engine::Color TEXT_DARK{0.19f, 0.22f, 0.31f, 1.0f};  // on white panels
    static constexpr engine::Color TEXT_MUTED{0.52f, 0.56f, 0.65f, 1.0f};
    static constexpr engine::Color TEXT_LIGHT{1.0f, 1.0f, 1.0f, 1.0f};  // on colours and the world

    // The build's signature colour (buttons of the main flow).
    static engine::Color Signature() { return App::GetSignatureColor(); }
    // The colour darkened by `amount` (0..1), alpha kept: the lip under a button.
    static engine::Color Darker(engine::Color color, float amount = 0.28f) {
        return engine::Color(engine::Vec3(color) * (1.0f - std::clamp(amount, 0.0f, 1.0f)), color.a);
    }
    // The colour moved towards white by `amount` (0..1), alpha kept.
    static engine::Color Lighter(engine::Color color, float amount = 0.3f) {
        const float t = std::clamp(amount, 0.0f, 1.0f);
        return engine::Color(engine::Vec3(color) + (engine::Vec3(1.0f) - engine::Vec3(color)) * t, color.a);
    }
    static engine::Color WithAlpha(engine::Color color, float alpha) { return engine::Color(engine::Vec3(color), alpha); }
};

}  // namespace blockfall
