#pragma once
// The experiments the game runs (assets/config/AbTestConfig.json): up to three, each with weighted
// variants. An experiment that breaks a rule is inactive, so a bad definition never reaches players.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace blockfall {

struct AbTestConfig {
    static constexpr const char* FILE_NAME = "AbTestConfig.json";
    static constexpr int MIN_VARIANT_ID = 1;
    static constexpr int MAX_VARIANT_ID = 20;

    // One experiment.
    struct Test {
        struct Value {
            std::string variant;  // the variant's name
            int probability = 0;  // weight in the draw
            int id = 0;           // 1 to 20, unique within the experiment
        };

        std::string key;  // the experiment's name; empty leaves the slot without an experiment
        std::vector<Value> values;
        int defaultIndexForNonParticipants = -1;  // variant of players who predate the experiment; −1: random
        int overrideIndex = -1;                   // checked only
        bool isActive = false;
        bool isInitialized = false;

        // Checks the rules, marks the test initialised and, when all hold, active; each broken rule
        // is logged as a warning naming the experiment.
        void Validate();
        bool IsActive() const { return isActive; }
        bool IsDefaultIndexValid() const;
        // The id of the first value named `variant`; 0 when there is none.
        int GetVariantId(const std::string& variant) const;
        bool HasVariant(const std::string& variant) const;
        // A weighted draw by probability; the default variant when the weights sum to 0 or less.
        std::string GetRandomVariant() const;
        // The value at defaultIndexForNonParticipants, or the first value when that is −1.
        std::string GetDefaultVariant() const;
    };

    Test test1;
    Test test2;
    Test test3;

    // Reads the three slots; nullopt with `error` naming the file and field on a bad file.
    static std::optional<AbTestConfig> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace blockfall
