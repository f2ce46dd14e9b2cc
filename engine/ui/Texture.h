#pragma once
// An RGBA image kept in memory for the UI; the render pass uploads it again whenever `version` moves.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
public:
    enum class Wrap { CLAMP, REPEAT };

    Texture(int width, int height, std::string name = "Texture");

    // Decodes a PNG (or any format stb_image reads); null with an error logged when it can't.
    static std::shared_ptr<Texture> LoadPng(const std::filesystem::path& path);
    // A magenta and white checker board that stands in for missing images, so the fault shows.
    static std::shared_ptr<Texture> Missing();

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    const std::string& GetName() const { return name; }
    const std::vector<uint8_t>& Pixels() const { return pixels; }  // rows from the bottom, 4 bytes each
    std::vector<uint8_t>& EditPixels() {
        ++version;
        return pixels;
    }  // marks the texture changed
    void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    uint32_t GetVersion() const { return version; }
    void MarkChanged() { ++version; }

    Wrap wrap = Wrap::CLAMP;
    bool filterLinear = true;

private:
    int width;
    int height;
    std::string name;
    std::vector<uint8_t> pixels;
    uint32_t version = 1;
};

}  // namespace engine
