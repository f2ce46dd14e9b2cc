/*
 * Makes the RGBA images the UI samples, either decoded from an image file or painted pixel by
 * pixel. Rows are stored bottom first, so decoded rows are turned over on the way in. A file that
 * can't be read gives null and a logged error, while the checker board is built on demand and
 * shared.
 */
#include "engine/ui/Texture.h"

#include <stb/stb_image.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr const char* LOG_TAG = "UI";
constexpr int MISSING_SIZE = 16;  // pixels along each side of the checker board
constexpr int MISSING_CELL = 4;
}  // namespace

// Sizes below 1 are raised to 1. The buffer is sized from the members, which are declared before
// it and so already hold the raised values.
Texture::Texture(int w, int h, std::string textureName)
    : width(std::max(w, 1)),
      height(std::max(h, 1)),
      name(std::move(textureName)),
      pixels(static_cast<size_t>(width) * height * 4, 0) {}

// Writes outside the image are dropped. The version doesn't move here, so finish a run of edits
// with MarkChanged.
void Texture::SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

std::shared_ptr<Texture> Texture::LoadPng(const std::filesystem::path& path) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("TEXTURE: [" + path.string() + "] failed to load: " + std::string(stbi_failure_reason()), LOG_TAG);
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(w, h, path.filename().string());
    // stb gives rows from the top; ours run from the bottom like GL's.
    std::vector<uint8_t>& out = texture->EditPixels();
    const size_t row = static_cast<size_t>(w) * 4;
    // With h = 3, row 0 of the texture comes from row 2 of the file.
    for (int y = 0; y < h; ++y) std::copy_n(data + static_cast<size_t>(h - 1 - y) * row, row, out.data() + y * row);
    stbi_image_free(data);
    return texture;
}

std::shared_ptr<Texture> Texture::Missing() {
    // The weak pointer lets the board go with its last user; the next call paints a new one.
    static std::weak_ptr<Texture> shared;
    if (auto existing = shared.lock()) return existing;
    auto texture = std::make_shared<Texture>(MISSING_SIZE, MISSING_SIZE, "Missing");
    texture->filterLinear = false;
    for (int y = 0; y < MISSING_SIZE; ++y)
        for (int x = 0; x < MISSING_SIZE; ++x) {
            // At y = 0, x = 3 gives cell 0 (magenta) and x = 4 gives cell 1 (white).
            const bool magenta = ((x / MISSING_CELL) + (y / MISSING_CELL)) % 2 == 0;
            texture->SetPixel(x, y, 255, magenta ? 0 : 255, 255, 255);
        }
    shared = texture;
    return texture;
}

}  // namespace engine
