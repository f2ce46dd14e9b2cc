#pragma once
// The roulette's prizes and timing (assets/config/RouletteConfig.json): one prize per wheel
// segment in segment order, the hours between free spins, the extra spins bought by ads in a
// period, and a test mode with short timers.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace blockfall {

struct RouletteConfig {
    static constexpr const char* FILE_NAME = "RouletteConfig.json";
    static constexpr int SEGMENT_COUNT = 8;  // the wheel's segments of 45° each

    enum class PrizeType { GEM = 0, SKIN = 1 };

    struct PrizeData {
        PrizeType type = PrizeType::GEM;
        int chance = 1;  // draw weight of the segment
        int count = 0;   // gems won; for a skin segment the gems paid when no skin can be offered
    };

    int waitHours = 6;
    int maxAdSpins = 1;
    std::vector<PrizeData> prizes;
    bool testMode = false;

    // Segments with a positive chance.
    int PositiveSegmentCount() const;
    // What makes the configuration unusable as it stands: a prize list of the wrong length, a
    // period that allows more spins than there are segments to win. Empty when sound.
    std::vector<std::string> Problems() const;

    // Reads a configuration file; on any error returns nullopt with `error` naming the file and field.
    static std::optional<RouletteConfig> Load(const std::filesystem::path& file, std::string& error);
    // The shipped configuration, or the built-in one (logged) when it cannot be read.
    static RouletteConfig LoadShipped();
    // Eight segments, two of them skins, a free spin every 6 hours and one extra spin.
    static RouletteConfig Defaults();
};

}  // namespace blockfall
