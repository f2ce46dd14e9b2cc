#include "tools/level/LevelDesigns.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "engine/files/Files.h"
#include "engine/files/Lzma.h"
#include "src/core/KRandom.h"

namespace blockfall::designs {
namespace {

using engine::Vec3;

// Collects blocks on the half-unit grid; a cell holds at most one block.
class Builder {
public:
    explicit Builder(uint32_t seed) : random(seed) {}

    void Block(Vec3 position, CubeType type = CubeType::BLOCK) {
        const auto key = std::make_tuple(std::lround(position.x * 2), std::lround(position.y * 2), std::lround(position.z * 2));
        if (!cells.insert(key).second) return;
        level.blocks.push_back(LevelBlock{position, Vec3(0.0f), Vec3(1.0f), type, false, 0});
    }
    // A box of w × d blocks, h high, with its near-left-bottom block at (x, 0.5, z).
    void Box(float x, float z, int w, int d, int h, CubeType type = CubeType::BLOCK) {
        for (int iy = 0; iy < h; ++iy)
            for (int ix = 0; ix < w; ++ix)
                for (int iz = 0; iz < d; ++iz) Block({x + ix, 0.5f + iy, z + iz}, type);
    }
    // A stepped pyramid with a base of n × n.
    void Pyramid(float x, float z, int n) {
        for (int layer = 0; n - 2 * layer > 0; ++layer)
            for (int ix = layer; ix < n - layer; ++ix)
                for (int iz = layer; iz < n - layer; ++iz) Block({x + ix, 0.5f + layer, z + iz});
    }
    // A ring of blocks around (cx, cz).
    void Ring(float cx, float cz, float radius, int h) {
        const int count = std::max(6, static_cast<int>(radius * 6.0f));
        for (int i = 0; i < count; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
            const float x = std::round((cx + radius * std::cos(a)) * 2.0f) / 2.0f;
            const float z = std::round((cz + radius * std::sin(a)) * 2.0f) / 2.0f;
            for (int iy = 0; iy < h; ++iy) Block({x, 0.5f + iy, z});
        }
    }
    // A few loose blocks turned at odd angles (free blocks of the format).
    void Scatter(float cx, float cz, int count, float spread) {
        for (int i = 0; i < count; ++i) {
            LevelBlock block;
            block.position = {cx + random.Range(-spread, spread), 0.5f, cz + random.Range(-spread, spread)};
            block.euler = {0.0f, random.Range(0.0f, 90.0f), 0.0f};
            level.blocks.push_back(block);
        }
    }
    KRandom::Generator random;
    DecodedLevel level;

private:
    std::set<std::tuple<long, long, long>> cells;
};

// A lethal fence standing apart from everything else, across the back of the level.
void LethalFence(Builder& b, float z, int length, float gapFromCentre) {
    for (int i = 0; i < length; ++i) b.Block({gapFromCentre + static_cast<float>(i), 0.5f, z}, CubeType::LETHAL);
}

}  // namespace

DecodedLevel CommonLevel(int number) {
    Builder b(static_cast<uint32_t>(1000 + number));
    const int stage = (number - 1) / 10;  // 0..5: levels grow every ten
    const int size = 3 + stage;
    b.level.defaultYRotation = 0.0f;
    switch (number % 6) {
        case 1:  // a single box
            b.Box(-size / 2.0f, -size / 2.0f, size, size, 1 + stage / 2);
            break;
        case 2:  // two boxes side by side
            b.Box(-size - 1.0f, -1.0f, size, 2, 2);
            b.Box(1.0f, -1.0f, size, 2, 2);
            break;
        case 3:  // a pyramid
            b.Pyramid(-(size + 2) / 2.0f, -(size + 2) / 2.0f, size + 2);
            break;
        case 4:  // a ring with a tower inside
            b.Ring(0.0f, 0.0f, 2.5f + stage * 0.5f, 1 + stage / 3);
            b.Box(-0.5f, -0.5f, 2, 2, 2 + stage);
            break;
        case 5:  // rows of towers
            for (int i = 0; i < 3; ++i) b.Box(-3.0f + 3.0f * i, -1.0f, 1, 2, 1 + (i + stage) % 3 + 1);
            b.Scatter(0.0f, -3.5f, 3 + stage, 1.5f);
            break;
        default:  // a cross
            b.Box(-size / 2.0f, -0.5f, size, 1, 1 + stage / 2);
            b.Box(-0.5f, -size / 2.0f, 1, size, 1 + stage / 2);
            break;
    }
    // From level 4 on, lethal blocks stand well apart at the back, more of them later.
    if (number >= 4) LethalFence(b, 5.5f + stage * 0.5f, 2 + stage, -1.0f - stage * 0.5f);
    if (number >= 25) LethalFence(b, -6.0f - stage * 0.5f, 1 + stage / 2, 2.0f + stage * 0.5f);
    return b.level;
}

DecodedLevel BonusLevel(int number) {
    // Pixel pictures laid flat on the ground; the character is the colour index of the bonus palette.
    static const std::vector<std::vector<std::string>> PICTURES = {
        {".33.33.", "3333333", "3333333", ".33333.", "..333..", "...3..."},                      // heart
        {"..555..", ".55555.", "5525255", "5555555", "5255525", ".52225.", "..555.."},           // smiley
        {"...5...", "..555..", "5555555", ".55555.", ".55.55.", "5.....5"},                     // star
        {"..88..", ".8888.", "888888", "..99..", "..99..", "..99.."},                            // tree
        {"6666666", "6.....6", "6.999.6", "6.9.9.6", "6.999.6", "6.....6", "6666666"},           // frame
        {"..4444..", ".444444.", "44.44.44", "44444444", "4.4444.4", "........"},                 // crab
        {"...88...", "..8888..", ".888888.", "88888888", "..8..8..", ".8....8."},                 // rocket
        {".aaaa.", "aaaaaa", "a1aa1a", "aaaaaa", "a.aa.a"},                                     // ghost
        {"..77..", ".7777.", "777777", "777777", ".7777.", "..77.."},                            // ball
        {"b.b.b.b", ".b.b.b.", "b.b.b.b", ".b.b.b.", "b.b.b.b"},                                 // chequer
    };
    const auto& picture = PICTURES[static_cast<size_t>((number - 1) % PICTURES.size())];
    DecodedLevel level;
    const float depth = static_cast<float>(picture.size());
    for (size_t row = 0; row < picture.size(); ++row) {
        const std::string& line = picture[row];
        const float width = static_cast<float>(line.size());
        for (size_t col = 0; col < line.size(); ++col) {
            const char c = line[col];
            if (c == '.') continue;
            const int colour = c >= 'a' ? 10 + (c - 'a') : c - '0';
            // Each pixel is a 2 × 2 patch of blocks so the picture reads from the camera.
            for (int dx = 0; dx < 2; ++dx)
                for (int dz = 0; dz < 2; ++dz) {
                    LevelBlock block;
                    block.position = {(static_cast<float>(col) - width / 2.0f) * 2.0f + dx, 0.5f,
                                      (depth / 2.0f - static_cast<float>(row)) * 2.0f + dz};
                    block.colored = true;
                    block.colorIndex = colour;
                    level.blocks.push_back(block);
                }
        }
    }
    return level;
}

DecodedLevel ChallengeLevel(int number) {
    Builder b(static_cast<uint32_t>(5000 + number));
    const int size = 3 + number / 4;
    b.Box(-size / 2.0f, -size / 2.0f, size, size, 1 + number % 3);
    // Challenges fail at the first lethal block: more of them, still clear of the main set.
    LethalFence(b, size / 2.0f + 3.0f, 3 + number / 3, -2.0f);
    LethalFence(b, -size / 2.0f - 3.5f, 2 + number / 4, -1.0f);
    return b.level;
}

int WriteAll(const std::filesystem::path& streamingAssets, std::string& error) {
    int written = 0;
    auto write = [&](LevelType type, int number, const DecodedLevel& level) {
        const std::optional<std::string> address = LevelFormat::GetSerializedLevelAddress(static_cast<int>(type), number);
        const std::vector<uint8_t> bytes =
            type == LevelType::BONUS ? LevelFormat::EncodeBonus(level) : LevelFormat::EncodeCommon(level);
        const std::vector<uint8_t> stream = engine::CompressLzmaAlone(bytes);
        const std::string_view contents(reinterpret_cast<const char*>(stream.data()), stream.size());
        if (!engine::WriteFileAtomically(streamingAssets / *address, contents, error)) return false;
        ++written;
        return true;
    };
    for (int n = 1; n <= COMMON_LEVEL_COUNT; ++n)
        if (!write(LevelType::COMMON, n, CommonLevel(n))) return -1;
    for (int n = 1; n <= BONUS_LEVEL_COUNT; ++n)
        if (!write(LevelType::BONUS, n, BonusLevel(n))) return -1;
    for (int n = 1; n <= CHALLENGE_LEVEL_COUNT; ++n)
        if (!write(LevelType::CHALLENGE, n, ChallengeLevel(n))) return -1;
    return written;
}

}  // namespace blockfall::designs
