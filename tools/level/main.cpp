// blockfall-level: inspects level files.
//   blockfall-level dump FILE.lvl --type common|bonus|challenge
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/files/Files.h"
#include "engine/files/Lzma.h"
#include "src/levels/LevelFormat.h"
#include "tools/level/LevelDesigns.h"

namespace {

using blockfall::LevelType;

constexpr const char* USAGE =
    "Usage: blockfall-level dump FILE.lvl --type common|bonus|challenge\n"
    "       blockfall-level generate STREAMING_ASSETS_DIR\n";

nlohmann::ordered_json Triple(const engine::Vec3& v) { return nlohmann::ordered_json::array({v.x, v.y, v.z}); }

int Dump(const std::string& file, LevelType type) {
    std::optional<std::string> bytes = engine::ReadFile(file);
    if (!bytes) {
        std::cerr << "blockfall-level: " << file << ": cannot be read\n";
        return 1;
    }
    blockfall::DecodedLevel level;
    try {
        const auto* begin = reinterpret_cast<const uint8_t*>(bytes->data());
        const std::vector<uint8_t> data = engine::DecompressLzmaAlone({begin, bytes->size()});
        level = blockfall::LevelFormat::Decode(data, type);
    } catch (const std::exception& e) {
        std::cerr << "blockfall-level: " << file << ": " << e.what() << "\n";
        return 1;
    }
    std::cout << nlohmann::ordered_json{{"defaultYRotation", level.defaultYRotation}}.dump() << "\n";
    for (const blockfall::LevelBlock& block : level.blocks) {
        nlohmann::ordered_json line;
        line["position"] = Triple(block.position);
        line["euler"] = Triple(block.euler);
        line["scale"] = Triple(block.scale);
        line["type"] = block.type;
        line["colored"] = block.colored;
        line["colorIndex"] = block.colorIndex;
        std::cout << line.dump() << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help") {
        std::cout << USAGE;
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "dump") {
        std::string file;
        std::optional<LevelType> type;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--type" && i + 1 < args.size()) {
                const std::string& name = args[++i];
                if (name == "common") type = LevelType::COMMON;
                else if (name == "bonus") type = LevelType::BONUS;
                else if (name == "challenge") type = LevelType::CHALLENGE;
                else {
                    std::cerr << "blockfall-level: unknown level type '" << name << "'\n" << USAGE;
                    return 2;
                }
            } else if (file.empty() && args[i].rfind("--", 0) != 0) {
                file = args[i];
            } else {
                std::cerr << "blockfall-level: unexpected argument '" << args[i] << "'\n" << USAGE;
                return 2;
            }
        }
        if (file.empty() || !type) {
            std::cerr << USAGE;
            return 2;
        }
        return Dump(file, *type);
    }
    if (args[0] == "generate" && args.size() == 2) {
        std::string error;
        const int written = blockfall::designs::WriteAll(args[1], error);
        if (written < 0) {
            std::cerr << "blockfall-level: " << error << "\n";
            return 1;
        }
        std::cout << "wrote " << written << " level files under " << args[1] << "\n";
        return 0;
    }
    std::cerr << "blockfall-level: unknown command '" << args[0] << "'\n" << USAGE;
    return 2;
}
