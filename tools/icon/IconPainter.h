#pragma once
// The game's icon, painted by a tiny ray tracer: a dark hole in the light ground with a few blocks
// in the game's colours tumbling into it, one already half swallowed. The same picture makes the
// share picture (a full square JPEG) and the window and desktop icon (a PNG with rounded corners).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace icon {

struct Palette {
    engine::Color ground{0.93f, 0.92f, 0.95f, 1.0f};  // the playground's ground
    engine::Color pit{0.10f, 0.11f, 0.20f, 1.0f};      // the hole's walls, just under the ground
    std::vector<engine::Color> blocks;                 // largest block first
};

struct Picture {
    int size = 0;                // width and height in pixels
    std::vector<uint8_t> rgba;   // rows from the top, 4 bytes a pixel
};

// The icon at `size` pixels; with `roundedCorners` the corners outside a rounded square are clear.
Picture Paint(const Palette& palette, int size, bool roundedCorners);

// The game's own colours: the signature colour from the application's configuration in `assets`,
// then the UI's gold, green and purple. False with `error` when the configuration can't be read.
bool LoadPalette(const std::filesystem::path& assets, Palette& palette, std::string& error);

// Writes the picture; false with `error` on failure. A JPEG drops the alpha channel.
bool WritePng(const Picture& picture, const std::filesystem::path& file, std::string& error);
bool WriteJpeg(const Picture& picture, const std::filesystem::path& file, int quality, std::string& error);

}  // namespace icon
