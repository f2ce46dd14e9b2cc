/*
 * Turns the roulette's JSON settings into a checked configuration. Load lays the file's values
 * over Defaults, and the first bad field, thrown as a FieldError, rejects the whole file;
 * LoadShipped then logs the error and falls back to Defaults. Problems is a separate check for
 * values that are valid one by one but do not fit together, and it only describes them.
 */
#include "src/features/roulette/RouletteConfig.h"

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace blockfall {
namespace {

using engine::ConfigFile::FieldError;
using nlohmann::json;

using engine::ConfigFile::ReadInRange;

constexpr int MAX_WAIT_HOURS = 24 * 366;  // a year between free spins
constexpr int MAX_AD_SPINS = 100;
// Eight weights at this limit add up to 8 million, well within an int.
constexpr int MAX_CHANCE = 1000000;  // a draw weight; the eight are summed
constexpr int MAX_COUNT = 1000000;   // gems of a prize

// `field` is the prize's path, such as "prizes[2]", so an error can name "prizes[2].type". A prize
// without a type keeps the one PrizeData starts with.
RouletteConfig::PrizeData ReadPrize(const json& value, const std::string& field) {
    if (!value.is_object()) throw FieldError{field, "must be an object with \"type\", \"chance\" and \"count\""};
    RouletteConfig::PrizeData prize;
    if (value.contains("type")) {
        const json& type = value.at("type");
        // A type that is not a string equals neither name and so ends in the same error.
        if (type == "GEM") prize.type = RouletteConfig::PrizeType::GEM;
        else if (type == "SKIN") prize.type = RouletteConfig::PrizeType::SKIN;
        else throw FieldError{field + ".type", "must be \"GEM\" or \"SKIN\""};
    }
    ReadInRange(value, "chance", prize.chance, 0, MAX_CHANCE, field + ".");
    ReadInRange(value, "count", prize.count, 0, MAX_COUNT, field + ".");
    return prize;
}

}  // namespace

// Counts the segments that can be won; one with chance 0 stays on the wheel but is left out.
int RouletteConfig::PositiveSegmentCount() const {
    int count = 0;
    for (const PrizeData& prize : prizes) count += prize.chance > 0 ? 1 : 0;
    return count;
}

std::vector<std::string> RouletteConfig::Problems() const {
    std::vector<std::string> problems;
    if (prizes.size() != SEGMENT_COUNT)
        problems.push_back("the wheel has " + std::to_string(SEGMENT_COUNT) + " segments but " +
                           std::to_string(prizes.size()) + " prizes are given");
    // The 1 is the free spin: with 8 winnable segments, 7 ad spins fit exactly and 8 are reported.
    if (1 + maxAdSpins > PositiveSegmentCount())
        problems.push_back("a period allows " + std::to_string(1 + maxAdSpins) + " spins but only " +
                           std::to_string(PositiveSegmentCount()) +
                           " segments can be won; the spins beyond them are not offered");
    return problems;
}

RouletteConfig RouletteConfig::Defaults() {
    RouletteConfig config;
    using enum PrizeType;
    // Every built-in chance is above 0, so all of these segments count as winnable.
    config.prizes = {{GEM, 30, 50}, {SKIN, 5, 150}, {GEM, 20, 100}, {GEM, 30, 40},
                     {GEM, 10, 200}, {SKIN, 5, 150}, {GEM, 25, 60}, {GEM, 15, 120}};
    return config;
}

std::optional<RouletteConfig> RouletteConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const json& root = *loaded;
    RouletteConfig config = Defaults();
    try {
        ReadInRange(root, "waitHours", config.waitHours, 0, MAX_WAIT_HOURS);
        ReadInRange(root, "maxAdSpins", config.maxAdSpins, 0, MAX_AD_SPINS);
        engine::ConfigFile::Read(root, "testMode", config.testMode);
        if (root.contains("prizes")) {
            const json& list = root.at("prizes");
            if (!list.is_array()) throw FieldError{"prizes", "must be a list of prizes"};
            // A given list replaces the built-in prizes entirely and is never merged with them.
            // Its length is not checked here; a wrong one is left to Problems.
            config.prizes.clear();
            for (size_t i = 0; i < list.size(); ++i)
                config.prizes.push_back(ReadPrize(list[i], "prizes[" + std::to_string(i) + "]"));
        }
    } catch (const FieldError& e) {
        // The partly filled configuration is dropped, so the caller gets either a complete one or
        // none.
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return config;
}

RouletteConfig RouletteConfig::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    if (std::optional<RouletteConfig> config = Load(file, error)) return *config;
    engine::Log::Error(error + "; the roulette uses its built-in prizes", "Roulette");
    return Defaults();
}

}  // namespace blockfall
