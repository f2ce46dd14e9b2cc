/*
 * Turns the chest room's JSON settings into a checked ChestRoomConfig. Load parses the file, reads
 * each reward through ReadReward, and runs Problems on the result, so a configuration is returned
 * whole or not at all. The readers report a bad value by throwing FieldError, which Load turns
 * into its error text. LoadShipped falls back to BuiltIn when Load gives nothing, so its callers
 * get a configuration in either case.
 */
#include "src/features/chestroom/ChestRoomConfig.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace blockfall {
namespace {

using nlohmann::json;
using engine::ConfigFile::FieldError;

using engine::ConfigFile::ReadInRange;

constexpr const char* LOG_TAG = "ChestRoomConfig";
constexpr float MAX_COEFFICIENT = 1000000.0f;  // a draw weight; the weights are summed
constexpr int MAX_GEMS = 1000000;
constexpr int MAX_INDEX = 1000;  // of a key chance or a skins page
constexpr size_t MAX_KEY_PROBABILITIES = 100;

// A missing type counts as COMMON. The match is exact, so "special" in lower case or a number is
// refused. The is_string test comes before get, which would otherwise throw a json exception that
// Load does not catch.
ChestRoomConfig::RewardType ReadType(const json& entry, const std::string& field) {
    if (!entry.contains("type")) return ChestRoomConfig::RewardType::COMMON;
    const json& value = entry.at("type");
    for (auto type : {ChestRoomConfig::RewardType::SPECIAL, ChestRoomConfig::RewardType::COMMON})
        if (value.is_string() && value.get<std::string>() == ChestRoomConfig::TypeName(type)) return type;
    throw FieldError{field + ".type", "must be SPECIAL or COMMON"};
}

// An absent field leaves `out` at its default. A json type error is rethrown as FieldError because
// that is the only exception Load handles.
template <class T>
void ReadField(const json& entry, const std::string& field, const char* name, T& out) {
    if (!entry.contains(name)) return;
    try {
        out = entry.at(name).get<T>();
    } catch (const json::exception&) {
        throw FieldError{field + "." + name, "has the wrong type"};
    }
}

// `field` is the path of this entry and prefixes every error, so a bad weight in the third reward
// is reported under "rewards[2].coefficient".
ChestRoomConfig::Reward ReadReward(const json& entry, const std::string& field) {
    if (!entry.is_object()) throw FieldError{field, "must be an object"};
    ChestRoomConfig::Reward reward;
    reward.type = ReadType(entry, field);
    ReadField(entry, field, "name", reward.name);
    ReadInRange(entry, "coefficient", reward.coefficient, 0.0f, MAX_COEFFICIENT, field + ".");
    ReadInRange(entry, "commonValue", reward.commonValue, 0, MAX_GEMS, field + ".");
    if (entry.contains("specialAlternatives")) {
        const json& list = entry.at("specialAlternatives");
        if (!list.is_array()) throw FieldError{field + ".specialAlternatives", "must be a list"};
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = field + ".specialAlternatives[" + std::to_string(i) + "]";
            if (!list[i].is_object()) throw FieldError{at, "must be an object"};
            ChestRoomConfig::AlternativeReward alternative;
            // ReadType also accepts SPECIAL, which is refused here: an alternative stands in for a
            // skin that cannot be won, so it must not need a skin itself.
            // ChestRoomManager::Replacement uses just the first entry of this list.
            if (ReadType(list[i], at) != ChestRoomConfig::RewardType::COMMON) throw FieldError{at + ".type", "must be COMMON"};
            ReadField(list[i], at, "name", alternative.name);
            ReadInRange(list[i], "commonValue", alternative.commonValue, 0, MAX_GEMS, at + ".");
            reward.specialAlternatives.push_back(std::move(alternative));
        }
    }
    return reward;
}

}  // namespace

const char* ChestRoomConfig::TypeName(RewardType type) { return type == RewardType::SPECIAL ? "SPECIAL" : "COMMON"; }

// An empty result means usable. The ranges are checked again here because ChestRoomManager::Init
// also calls this for configurations given to SetConfig, which never went through Load.
std::vector<std::string> ChestRoomConfig::Problems() const {
    std::vector<std::string> problems;
    int positive = 0;
    for (size_t i = 0; i < rewards.size(); ++i) {
        const Reward& reward = rewards[i];
        const std::string at = "rewards[" + std::to_string(i) + "]";
        if (reward.coefficient > 0.0f) ++positive;
        // Written as a negated comparison so that NaN fails too, since every ordered comparison
        // with NaN is false; isfinite then catches infinity.
        if (!(reward.coefficient >= 0.0f) || !std::isfinite(reward.coefficient))
            problems.push_back(at + ".coefficient: a weight must be a finite number of at least 0");
        if (reward.commonValue < 0) problems.push_back(at + ".commonValue: gems below 0");
        for (size_t k = 0; k < reward.specialAlternatives.size(); ++k)
            if (reward.specialAlternatives[k].commonValue < 0)
                problems.push_back(at + ".specialAlternatives[" + std::to_string(k) + "].commonValue: gems below 0");
    }
    // Tokens are drawn without replacement, one per chest, so zero weights don't help: eight
    // positive rewards and five of weight 0 are still one short of nine.
    if (positive < CHEST_COUNT)
        problems.push_back("rewards: " + std::to_string(positive) + " rewards have a positive coefficient, the " +
                           std::to_string(CHEST_COUNT) + " chests need at least " + std::to_string(CHEST_COUNT));
    for (size_t i = 0; i < keyProbabilities.size(); ++i)
        if (!(keyProbabilities[i] >= 0.0f && keyProbabilities[i] <= 1.0f))
            problems.push_back("keyProbabilities[" + std::to_string(i) + "]: a chance outside 0..1");
    if (startProbabilityIndex < 0) problems.push_back("startProbabilityIndex: below 0");
    if (chestSkinsPageIndex < 0) problems.push_back("chestSkinsPageIndex: below 0");
    if (chestSkinsPageCount < 0) problems.push_back("chestSkinsPageCount: below 0");
    return problems;
}

std::optional<ChestRoomConfig> ChestRoomConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    ChestRoomConfig config;
    try {
        // The reward list is the one field that must be present in the file.
        if (!loaded->contains("rewards") || !loaded->at("rewards").is_array())
            throw FieldError{"rewards", "must be a list of rewards"};
        const json& rewards = loaded->at("rewards");
        for (size_t i = 0; i < rewards.size(); ++i)
            config.rewards.push_back(ReadReward(rewards[i], "rewards[" + std::to_string(i) + "]"));
        engine::ConfigFile::ReadListInRange(*loaded, "keyProbabilities", config.keyProbabilities, 0.0f, 1.0f,
                                            MAX_KEY_PROBABILITIES);
        ReadInRange(*loaded, "startProbabilityIndex", config.startProbabilityIndex, 0, MAX_INDEX);
        ReadInRange(*loaded, "chestSkinsPageIndex", config.chestSkinsPageIndex, 0, MAX_INDEX);
        ReadInRange(*loaded, "chestSkinsPageCount", config.chestSkinsPageCount, 0, MAX_INDEX);
    } catch (const FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    // These checks look at the configuration as a whole, such as the number of drawable rewards,
    // which no single field reader can see. Only the first problem goes into `error`.
    if (const std::vector<std::string> problems = config.Problems(); !problems.empty()) {
        error = file.string() + ": " + problems.front();
        return std::nullopt;
    }
    return config;
}

ChestRoomConfig ChestRoomConfig::BuiltIn() {
    ChestRoomConfig config;
    // Nine entries of equal weight, exactly CHEST_COUNT, so opening every chest pays out each
    // amount once, 550 gems in total.
    for (int gems : {20, 25, 30, 40, 50, 60, 75, 100, 150})
        config.rewards.push_back({RewardType::COMMON, "gems", 1.0f, gems, {}});
    // With the start index left at 0, the chances run 25%, 50%, 75%; the next index lies past the
    // table, where ChestRoomManager::OnPreInit makes the key certain.
    config.keyProbabilities = {0.25f, 0.5f, 0.75f};
    return config;
}

ChestRoomConfig ChestRoomConfig::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    if (std::optional<ChestRoomConfig> config = Load(file, error)) return *config;
    engine::Log::Error(error + "; the chest room uses the built-in rewards", LOG_TAG);
    return BuiltIn();
}

}  // namespace blockfall
