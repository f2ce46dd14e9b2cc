/*
 * Turns characters into atlas rectangles and pen metrics, rasterising through FreeType and finding
 * font files through fontconfig. GetGlyph answers from a cache keyed by code point and pixel size;
 * on a miss it sets the face's size, renders the character, reserves room with Place and copies
 * the coverage into the atlas. Failures are cached as boxes in the same map, so callers get a
 * usable glyph either way. The face holds one current size, which GetGlyph and GetMetrics must set
 * before reading from it.
 */
#include "engine/ui/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <algorithm>
#include <vector>
#include FT_FREETYPE_H

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr const char* LOG_TAG = "UI";
constexpr int PADDING = 1;      // pixels between glyphs in the atlas
constexpr int WHITE_BLOCK = 4;  // the atlas's bottom-left white square, for box glyphs
constexpr const char* TEXT_FONT_PATTERNS[] = {"Comfortaa:bold", "Quicksand:bold", "DejaVu Sans:bold"};

FT_Library Library() {
    // Initialised once on first use; a failed start leaves null here for good, which Load checks
    // before it opens a face.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) {
            Log::Error("FONT: FreeType could not start; text draws as boxes", LOG_TAG);
            return static_cast<FT_Library>(nullptr);
        }
        return made;
    }();
    return library;
}

}  // namespace

Font::Font() : atlas(std::make_shared<Texture>(ATLAS_SIZE, ATLAS_SIZE, "GlyphAtlas")) {
    std::vector<uint8_t>& pixels = atlas->EditPixels();
    // Colour is white everywhere and glyph copies write only the alpha byte, so blending at a
    // glyph's edge can't pull in a dark colour.
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    for (int y = 0; y < WHITE_BLOCK; ++y)
        for (int x = 0; x < WHITE_BLOCK; ++x) atlas->SetPixel(x, y, 255, 255, 255, 255);
    // The first shelf starts to the right of the white block, at x = 5, and counts the block's
    // height, so no glyph overwrites it.
    cursorX = WHITE_BLOCK + PADDING;
    shelfHeight = WHITE_BLOCK;
}

Font::~Font() {
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
}

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
    std::shared_ptr<Font> font(new Font());
    font->name = file.filename().string();
    FT_Face made = nullptr;
    if (!Library() || FT_New_Face(Library(), file.string().c_str(), 0, &made) != 0) {
        Log::Error("FONT: [" + file.string() + "] failed to load; text draws as boxes", LOG_TAG);
        font->name = "none";
        return font;
    }
    font->face = made;
    return font;
}

std::filesystem::path Font::Find(std::string_view pattern) {
    // A configuration of our own, released here, rather than fontconfig's process-wide one.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::filesystem::path found;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(std::string(pattern).c_str()));
    if (!wanted) {
        FcConfigDestroy(config);
        return {};
    }
    FcChar8* wantedFamily = nullptr;
    FcPatternGetString(wanted, FC_FAMILY, 0, &wantedFamily);
    // Copied before the substitutions below, which edit the pattern and may add fallback families;
    // the pointer belongs to the pattern. The copy is what the match is compared with: if
    // "Comfortaa:bold" is answered with DejaVu Sans, the result is an empty path.
    const std::string family = wantedFamily ? reinterpret_cast<const char*>(wantedFamily) : "";
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, wanted, &result)) {
        FcChar8* file = nullptr;
        FcChar8* matchedFamily = nullptr;
        // fontconfig always answers something; only the family asked for counts.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
            FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            found = reinterpret_cast<const char*>(file);
        // The matched strings belong to this pattern, so the path has to be copied into `found`
        // before it is destroyed.
        FcPatternDestroy(match);
    }
    FcPatternDestroy(wanted);
    FcConfigDestroy(config);
    return found;
}

std::shared_ptr<Font> Font::Default() {
    // The search runs once per process and its result is shared, so a font installed later isn't
    // noticed until a restart.
    static const std::shared_ptr<Font> font = [] {
        for (const char* pattern : TEXT_FONT_PATTERNS) {
            const std::filesystem::path file = Find(pattern);
            if (!file.empty()) return Load(file);
            Log::Warning(std::string("FONT: [") + pattern + "] not installed; trying the next font", LOG_TAG);
        }
        Log::Error("FONT: no text font is installed; text draws as boxes", LOG_TAG);
        return std::shared_ptr<Font>(new Font());
    }();
    return font;
}

std::shared_ptr<Font> Font::Icons() {
    static const std::shared_ptr<Font> font = [] {
        std::filesystem::path file = ICON_FONT_FILE;
        if (!std::filesystem::exists(file)) file = Find("FontAwesome");
        // With no icon font found, loading the fixed path still logs the failure and gives a
        // faceless font, so callers never get null.
        return file.empty() ? Load(ICON_FONT_FILE) : Load(file);
    }();
    return font;
}

void Font::SetSize(int pixelSize) {
    if (!face || currentSize == pixelSize) return;
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(face), 0, static_cast<FT_UInt>(pixelSize));
    currentSize = pixelSize;
}

FontMetrics Font::GetMetrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
    // Without a face the metrics are proportions of the size: 20 pixels gives 16, -4 and 24.
    if (!face) return {0.8f * pixelSize, -0.2f * pixelSize, 1.2f * pixelSize};
    SetSize(pixelSize);
    // FreeType keeps these in 1/64 pixel units, hence the division.
    const FT_Size_Metrics& m = static_cast<FT_Face>(face)->size->metrics;
    return {m.ascender / 64.0f, m.descender / 64.0f, m.height / 64.0f};
}

// Packs glyphs left to right on shelves, each as tall as its tallest glyph, and reports the
// reserved corner in x and y. It returns false when the glyph can't fit, leaving x and y as they
// were.
bool Font::Place(int w, int h, int& x, int& y) {
    if (w + PADDING > ATLAS_SIZE || h + PADDING > ATLAS_SIZE) return false;
    // At cursorX 1000 a glyph 30 wide would need 1031 pixels, so it opens a new shelf above the
    // current one; the space left on the old shelf is not used again.
    if (cursorX + w + PADDING > ATLAS_SIZE) {
        cursorX = 0;
        cursorY += shelfHeight + PADDING;
        shelfHeight = 0;
    }
    if (cursorY + h + PADDING > ATLAS_SIZE) return false;
    x = cursorX;
    y = cursorY;
    cursorX += w + PADDING;
    shelfHeight = std::max(shelfHeight, h);
    return true;
}

const Glyph& Font::GetGlyph(uint32_t codePoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
    // The size is clamped to at most 256, so it fits the low 16 bits and can't run into the code
    // point: 65 at size 32 gives 65 * 65536 + 32.
    const uint64_t key = (static_cast<uint64_t>(codePoint) << 16) | static_cast<uint64_t>(pixelSize);
    if (auto found = glyphs.find(key); found != glyphs.end()) return found->second;
    Glyph glyph;
    const float texel = 1.0f / ATLAS_SIZE;
    // Covers texels 1 to 3 of the 4-texel block, a texel inside its edge, so filtered sampling
    // stays on solid white.
    const Rect white{{1.0f * texel, 1.0f * texel}, {(WHITE_BLOCK - 1.0f) * texel, (WHITE_BLOCK - 1.0f) * texel}};
    const auto box = [&] {
        glyph.uv = white;
        glyph.size = Vec2(0.5f, 0.7f) * static_cast<float>(pixelSize);
        glyph.offset = Vec2(0.05f * pixelSize, 0.0f);
        glyph.advance = 0.6f * pixelSize;
    };
    FT_Face ftFace = static_cast<FT_Face>(face);
    if (!ftFace) {
        // A space must stay invisible, so it gets an advance but keeps its zero size.
        if (codePoint != ' ')
            box();
        else
            glyph.advance = 0.3f * pixelSize;
        // References into an unordered_map survive rehashing, so the returned glyph stays valid as
        // others are added.
        return glyphs.emplace(key, glyph).first->second;
    }
    SetSize(pixelSize);
    if (FT_Load_Char(ftFace, codePoint, FT_LOAD_RENDER) != 0) {
        box();
        return glyphs.emplace(key, glyph).first->second;
    }
    // The slot is reused by the next load on this face, so everything needed from it is copied out
    // before returning.
    const FT_GlyphSlot slot = ftFace->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = slot->advance.x / 64.0f;
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    int x = 0, y = 0;
    // Blank characters such as a space render to an empty bitmap; they take no atlas room and keep
    // only their advance.
    if (w > 0 && h > 0) {
        if (!Place(w, h, x, y)) {
            // `full` only limits the warning to one. Later glyphs still go through Place, where a
            // smaller one may fit, but this one stays cached as a box.
            if (!full) Log::Warning("FONT: [" + name + "] glyph atlas is full; further glyphs draw as boxes", LOG_TAG);
            full = true;
            box();
            return glyphs.emplace(key, glyph).first->second;
        }
        std::vector<uint8_t>& pixels = atlas->EditPixels();
        for (int row = 0; row < h; ++row) {
            // FreeType rows run from the top; the atlas's from the bottom.
            const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            // With h = 10, row 0 lands on y + 9 and row 9 on y. The source steps by pitch because
            // rows may be padded beyond their width.
            const int targetY = y + (h - 1 - row);
            for (int column = 0; column < w; ++column)
                pixels[(static_cast<size_t>(targetY) * ATLAS_SIZE + x + column) * 4 + 3] = source[column];
        }
        glyph.uv = {{x * texel, y * texel}, {(x + w) * texel, (y + h) * texel}};
        glyph.size = Vec2(static_cast<float>(w), static_cast<float>(h));
        // bitmap_top is measured from the baseline up to the top row, so subtracting the height
        // gives the bottom: top 15 and height 20 give -5, a glyph reaching below the baseline.
        glyph.offset = Vec2(static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top - h));
    }
    return glyphs.emplace(key, glyph).first->second;
}

}  // namespace engine
