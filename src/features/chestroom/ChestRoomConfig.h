#pragma once
// The chest room's configuration (assets/config/ChestRoomConfig.json): the rewards of one visit
// (one token each, drawn by weight), the chance that a level offers a key by the number of counted
// levels since the last key, where that count starts after the application starts, and the skins
// menu's pages whose skins are won in the chest room.
//
//   {"rewards": [{"type": "SPECIAL", "name": "skin", "coefficient": 0.6,
//                 "specialAlternatives": [{"type": "COMMON", "name": "gems", "commonValue": 150}]},
//                {"type": "COMMON", "name": "gems", "coefficient": 1, "commonValue": 25}, ...],
//    "keyProbabilities": [0.25, 0.5, 0.75], "startProbabilityIndex": 1,
//    "chestSkinsPageIndex": 2, "chestSkinsPageCount": 1}
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace blockfall {

struct ChestRoomConfig {
    static constexpr const char* FILE_NAME = "ChestRoomConfig.json";
    static constexpr int CHEST_COUNT = 9;  // chests in the room: a visit needs this many positive tokens

    enum class RewardType { SPECIAL = 0, COMMON = 1 };

    // What a special reward turns into when no skin can be won (always COMMON).
    struct AlternativeReward {
        RewardType type = RewardType::COMMON;
        std::string name;
        int commonValue = 0;
    };

    struct Reward {
        RewardType type = RewardType::COMMON;
        std::string name;          // the category's name
        float coefficient = 0.0f;  // draw weight
        int commonValue = 0;       // gems of a COMMON reward
        std::vector<AlternativeReward> specialAlternatives;
    };

    std::vector<Reward> rewards;
    std::vector<float> keyProbabilities;
    int startProbabilityIndex = 0;
    int chestSkinsPageIndex = 0;
    int chestSkinsPageCount = 0;

    // What makes a configuration unusable: fewer than CHEST_COUNT rewards with a positive weight, a
    // negative weight or gem value, a key chance outside [0, 1], a negative index or page count.
    std::vector<std::string> Problems() const;

    // Reads and checks a file; nullopt with `error` naming the file and the field on any problem.
    static std::optional<ChestRoomConfig> Load(const std::filesystem::path& file, std::string& error);
    // The shipped file; when it cannot be used, the error is logged and BuiltIn() is used.
    static ChestRoomConfig LoadShipped();
    // Nine gem rewards, a key chance rising to certainty, no chest pages.
    static ChestRoomConfig BuiltIn();

    static const char* TypeName(RewardType type);
};

}  // namespace blockfall
