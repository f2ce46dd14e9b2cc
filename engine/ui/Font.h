#pragma once
// A font face on FreeType with its glyph atlas: glyphs are rasterised at the pixel size they are
// drawn at, on first use, into one texture per font. Fonts are found through fontconfig; the
// default is a rounded bold face, with DejaVu Sans Bold behind it. A font without a face draws
// every character as a box, so missing text shows.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Texture.h"

namespace engine {

struct Glyph {
    Rect uv;            // in the atlas
    Vec2 offset{0.0f};  // bitmap's bottom left from the pen on the baseline, pixels
    Vec2 size{0.0f};    // bitmap size, pixels
    float advance = 0.0f;
};

struct FontMetrics {
    float ascender = 0.0f;   // pixels above the baseline
    float descender = 0.0f;  // pixels below it (negative)
    float lineHeight = 0.0f;
};

class Font {
public:
    static constexpr int ATLAS_SIZE = 1024;  // pixels along each side
    static constexpr int MAX_PIXEL_SIZE = 256;
    static constexpr const char* ICON_FONT_FILE = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens a font file; a missing or broken one logs and answers a font without a face.
    static std::shared_ptr<Font> Load(const std::filesystem::path& file);
    // The file fontconfig has for a pattern ("Comfortaa:bold") when its family really is there.
    static std::filesystem::path Find(std::string_view pattern);
    static std::shared_ptr<Font> Default();  // the UI's text font (shared)
    static std::shared_ptr<Font> Icons();    // the icon font (shared)

    bool HasFace() const { return face != nullptr; }
    const std::string& GetName() const { return name; }
    const Glyph& GetGlyph(uint32_t codePoint, int pixelSize);
    FontMetrics GetMetrics(int pixelSize);
    const std::shared_ptr<Texture>& GetAtlas() const { return atlas; }

private:
    Font();
    bool Place(int w, int h, int& x, int& y);
    void SetSize(int pixelSize);

    std::string name = "none";
    void* face = nullptr;  // FT_Face
    std::shared_ptr<Texture> atlas;
    std::unordered_map<uint64_t, Glyph> glyphs;
    int cursorX = 0, cursorY = 0, shelfHeight = 0;
    int currentSize = 0;
    bool full = false;
};

}  // namespace engine
