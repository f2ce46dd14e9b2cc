/*
 * Breaks UTF-8 text into lines and emits one quad per visible glyph. Glyphs are fetched at a whole
 * pixel size near their size on screen, and their measures are scaled back to local units.
 * Breaking, measuring and drawing share that size and the same decoding, so lines are drawn as
 * wide as they were measured. An icon is a text of a single code point in the icon font.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
constexpr uint32_t REPLACEMENT = 0xFFFD;

int RasterSize(float fontSize, float pixelScale) {
    // A font size of 24 at 1.5 pixels per unit gives 36. The lower bound of 1 matters because
    // callers divide by the result.
    return std::clamp(static_cast<int>(std::lround(fontSize * pixelScale)), 1, Font::MAX_PIXEL_SIZE);
}
}  // namespace

std::vector<uint32_t> Text::DecodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits tell how many bytes follow; -1 marks a byte that can't start a
        // character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // The negative case must be tested first, before extra is added to an unsigned index. A
        // sequence cut off by the end of the string gives one replacement per byte.
        if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
            out.push_back(REPLACEMENT);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: for C3 A9 that is 3, and the loop makes it 3 * 64 +
        // 0x29 = 0xE9.
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(ok ? code : REPLACEMENT);
        // After a bad sequence only the lead byte is skipped, so in C3 41 the letter A still comes
        // out after the replacement.
        i += ok ? extra + 1 : 1;
    }
    return out;
}

// The reverse of the decoding: 0xE9 becomes C3 A9. The code isn't checked against the Unicode
// range.
std::string Text::EncodeUtf8(uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

const std::shared_ptr<Font>& Text::GetFont() const {
    if (font) return font;
    static const std::shared_ptr<Font> fallback = Font::Default();
    return fallback;
}

float Text::MeasureWidth(const std::string& line, float pixelScale) const {
    Font& f = *GetFont();
    const int size = RasterSize(fontSize, pixelScale);
    float width = 0.0f;
    for (uint32_t code : DecodeUtf8(line)) width += f.GetGlyph(code, size).advance;
    // Advances add up in raster pixels and are brought back to local units by the inverse of the
    // raster scale.
    return width * fontSize / static_cast<float>(size);
}

// Answers at least one line, even for empty text; Populate relies on that when it subtracts one
// from the count.
std::vector<std::string> Text::BreakLines(float width, float pixelScale) const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!wrap || MeasureWidth(paragraph, pixelScale) <= width) {
            lines.push_back(paragraph);
        } else {
            // Greedy: as many words as fit; a word wider than the line is cut between characters.
            std::string line;
            size_t i = 0;
            // Equality is let in so that a trailing space yields its last, empty word; substr
            // accepts an index equal to the size.
            while (i <= paragraph.size()) {
                const size_t space = paragraph.find(' ', i);
                const std::string word =
                    paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
                const std::string candidate = line.empty() ? word : line + " " + word;
                if (MeasureWidth(candidate, pixelScale) <= width || candidate.empty()) {
                    // With characters 10 wide and a width of 50, "hi there" needs 80, so "hi" is
                    // closed and "there" starts the next line; the space at the break is dropped.
                    line = candidate;
                } else if (!line.empty() && MeasureWidth(word, pixelScale) <= width) {
                    lines.push_back(line);
                    line = word;
                } else {
                    if (!line.empty()) lines.push_back(line);
                    line.clear();
                    for (uint32_t code : DecodeUtf8(word)) {
                        const std::string glyph = EncodeUtf8(code);
                        // The test for an empty line gives each line at least one character, even
                        // one wider than the width. The word's tail stays in the line, so the next
                        // word may join it.
                        if (!line.empty() && MeasureWidth(line + glyph, pixelScale) > width) {
                            lines.push_back(line);
                            line.clear();
                        }
                        line += glyph;
                    }
                }
                if (space == std::string::npos) break;
                i = space + 1;
            }
            lines.push_back(line);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

int Text::GetLineCount() const {
    const RectTransform* rect = GetComponent<RectTransform>();
    // Without a rectangle the width is practically endless, so only line feeds break. The count
    // uses the default pixel scale and can differ from the lines drawn at another.
    const float width = rect ? rect->GetRect().Width() : 1e30f;
    return static_cast<int>(BreakLines(width).size());
}

void Text::Populate(UiMeshBuilder& out, const Rect& rect, float pixelScale) {
    if (text.empty() || fontSize <= 0.0f || pixelScale <= 0.0f) return;
    Font& f = *GetFont();
    const int size = RasterSize(fontSize, pixelScale);
    const float toLocal = fontSize / static_cast<float>(size);  // raster pixels to local units
    const FontMetrics metrics = f.GetMetrics(size);
    const float ascender = metrics.ascender * toLocal, descender = metrics.descender * toLocal;
    const float lineHeight = metrics.lineHeight * toLocal * lineSpacing;
    const std::vector<std::string> lines = BreakLines(rect.Width(), pixelScale);
    // Alignments count in rows of three: 5 gives column 2 and row 1, right and middle.
    const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    // The distance from the first baseline to the last.
    const float extra = static_cast<float>(lines.size() - 1) * lineHeight;
    // The descender is added as a negative number. One line with ascender 8 and descender -2,
    // centred on 0, gets its baseline at -3 and spans -5 to 5.
    float baseline = row == 0   ? rect.max.y - ascender
                     : row == 1 ? rect.Center().y + extra * 0.5f - (ascender + descender) * 0.5f
                                : rect.min.y - descender + extra;
    out.SetTexture(f.GetAtlas());
    for (const std::string& line : lines) {
        const float width = MeasureWidth(line, pixelScale);
        float pen = column == 0 ? rect.min.x : column == 1 ? rect.Center().x - width * 0.5f : rect.max.x - width;
        for (uint32_t code : DecodeUtf8(line)) {
            const Glyph& glyph = f.GetGlyph(code, size);
            // Glyphs without an area, such as a space, need no quad but still move the pen.
            if (glyph.size.x > 0.0f && glyph.size.y > 0.0f) {
                const Vec2 origin(pen + glyph.offset.x * toLocal, baseline + glyph.offset.y * toLocal);
                out.Quad({origin, origin + glyph.size * toLocal}, glyph.uv, color);
            }
            pen += glyph.advance * toLocal;
        }
        // The y axis points up, so the next line lies lower.
        baseline -= lineHeight;
    }
}

Icon::Icon(uint32_t code) : codePoint(code) {
    font = Font::Icons();
    // Code 0 gives empty text, which Populate skips, instead of a string holding a zero byte.
    text = code ? EncodeUtf8(code) : "";
}

void Icon::SetCodePoint(uint32_t code) {
    // The code point and the text are set together, since drawing reads only the text.
    codePoint = code;
    text = code ? EncodeUtf8(code) : "";
}

}  // namespace engine
