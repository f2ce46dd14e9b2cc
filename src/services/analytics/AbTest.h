#pragma once
// Assigns the player, once and for good, a variant of each experiment (test.bin), tags analytics
// with the variant's group for players who joined with the experiment, and reports a first-time
// assignment once per installation.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "src/services/analytics/AbTestConfig.h"

namespace blockfall {

class GameSave;

class AbTest : public engine::Component {
public:
    using Test = AbTestConfig::Test;
    static constexpr int SAVE_FILE_VERSION = 1;
    static constexpr const char* SAVE_FILE_NAME = "test.bin";
    static constexpr int TEST_SLOT_COUNT = 3;  // one custom dimension per slot, and there are three

    struct SavedValue {
        std::string variant;
        bool newUser = false;  // assigned on the player's first launch with experiments
    };

    // test.bin after its version, in file order. Version 0 began with a string that is no longer
    // used and had no newUser flags (read as false).
    struct SaveData {
        std::optional<std::string> legacyText;  // version 0 only
        std::vector<std::pair<std::string, SavedValue>> entries;

        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline AbTest* instance = nullptr;
    static inline bool initialized = false;
    // Set by a first-time assignment until it has been reported.
    static inline bool initializedFirstTime = false;

    // Reads assets/config/AbTestConfig.json when created.
    AbTest() = default;
    explicit AbTest(AbTestConfig config);
    ~AbTest() override;

    // Loads or makes the assignments and tags analytics; the loading step runs it.
    void Initialize();
    // The assigned variant's name; nullopt when `key` has no assignment.
    std::optional<std::string> GetVariant(const std::string& key) const;
    // "Group_" and the id as two digits ("Group_03").
    static std::string GetGroupName(int id);

    const AbTestConfig& GetConfig() const { return config; }
    const std::array<Test*, TEST_SLOT_COUNT>& GetTests() const { return tests; }
    const std::map<std::string, SavedValue>& GetSavedValues() const { return savedValues; }

protected:
    void Awake() override;
    void Start() override;

private:
    void Load();
    void Save() const;
    void TagAnalytics() const;
    void OnInit();

    AbTestConfig config;
    bool configGiven = false;
    std::array<Test*, TEST_SLOT_COUNT> tests{};
    std::map<std::string, SavedValue> savedValues;
};

}  // namespace blockfall
