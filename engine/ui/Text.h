#pragma once
// A text in its rectangle: UTF-8, broken into lines at '\n' and (when wrapping) between words to
// fit the width, aligned on both axes. Icon is a text of one code point in the icon font.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UPPER_LEFT,
    UPPER_CENTER,
    UPPER_RIGHT,
    MIDDLE_LEFT,
    MIDDLE_CENTER,
    MIDDLE_RIGHT,
    LOWER_LEFT,
    LOWER_CENTER,
    LOWER_RIGHT
};

class Text : public Graphic {
public:
    explicit Text(std::string text = "") : text(std::move(text)) {}

    std::string text;
    float fontSize = 32.0f;  // canvas units
    TextAnchor alignment = TextAnchor::MIDDLE_CENTER;
    bool wrap = true;            // break long lines between words to fit the width
    float lineSpacing = 1.0f;    // multiplies the font's line height
    std::shared_ptr<Font> font;  // null: Font::Default()

    const std::shared_ptr<Font>& GetFont() const;
    // The lines the text is drawn in for a width in local units (at `pixelScale` screen pixels each).
    std::vector<std::string> BreakLines(float width, float pixelScale = 1.0f) const;
    // Lines at the width of its own rectangle (after a layout).
    int GetLineCount() const;
    // Width of one line in local units.
    float MeasureWidth(const std::string& line, float pixelScale = 1.0f) const;

    void Populate(UiMeshBuilder& out, const Rect& rect, float pixelScale) override;

    // Decodes UTF-8 into code points; malformed bytes become U+FFFD.
    static std::vector<uint32_t> DecodeUtf8(const std::string& text);
    static std::string EncodeUtf8(uint32_t codePoint);
};

class Icon final : public Text {
public:
    explicit Icon(uint32_t codePoint = 0);
    void SetCodePoint(uint32_t codePoint);
    uint32_t GetCodePoint() const { return codePoint; }

private:
    uint32_t codePoint;
};

}  // namespace engine
