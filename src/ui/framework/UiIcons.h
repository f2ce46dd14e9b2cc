/*
 * Names the icon glyphs as compile-time constants, so that screens can pass a readable name to
 * UiKit::IconLabel or as the icon of UiKit::Button. The values lie in Unicode's private use area,
 * where a code point has no standard meaning and shows the intended picture only in a font that
 * maps it.
 */
#pragma once
// Code points of the icon font used across the screens (Icon, UiKit::IconLabel).
#include <cstdint>

namespace blockfall {

// IconLabel hands the value to the engine's icon component unchecked, so a new entry, or a change
// of font, needs each code point compared with the glyphs the font really has.
struct UiIcons {
    static constexpr uint32_t GEAR = 0xF013;
    static constexpr uint32_t SHARE = 0xF1E0;
    static constexpr uint32_t LOCK = 0xF023;
    static constexpr uint32_t STAR = 0xF005;
    static constexpr uint32_t HEART = 0xF004;
    static constexpr uint32_t GEM = 0xF219;  // the font's diamond
    static constexpr uint32_t KEY = 0xF084;
    static constexpr uint32_t PLAY = 0xF04B;
    static constexpr uint32_t ROTATE_RIGHT = 0xF01E;
    static constexpr uint32_t FORWARD = 0xF04E;
    static constexpr uint32_t XMARK = 0xF00D;
    static constexpr uint32_t CHECK = 0xF00C;
    static constexpr uint32_t VOLUME = 0xF028;
    static constexpr uint32_t VOLUME_OFF = 0xF026;
    static constexpr uint32_t MOBILE_VIBRATION = 0xF10B;
    static constexpr uint32_t BELL = 0xF0F3;
    static constexpr uint32_t TROPHY = 0xF091;
    static constexpr uint32_t GIFT = 0xF06B;
    static constexpr uint32_t HOME = 0xF015;
    static constexpr uint32_t FILM = 0xF008;  // "watch an ad"
    static constexpr uint32_t PAINT_BRUSH = 0xF1FC;
    static constexpr uint32_t INSTAGRAM = 0xF16D;
    static constexpr uint32_t THUMBS_UP = 0xF164;
    static constexpr uint32_t FLAG = 0xF024;
    static constexpr uint32_t MAP = 0xF279;
    static constexpr uint32_t CLOCK = 0xF017;
    static constexpr uint32_t ARROW_LEFT = 0xF060;
    static constexpr uint32_t QUESTION = 0xF128;
    static constexpr uint32_t HAMMER = 0xF0E3;  // the font's gavel
    static constexpr uint32_t SPINNER = 0xF110;
    static constexpr uint32_t WIFI = 0xF1EB;
};

}  // namespace blockfall
