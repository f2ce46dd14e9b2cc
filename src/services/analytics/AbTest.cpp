/*
 * Gives the player one variant per active experiment, keeps the choice in a save file and passes
 * it on to analytics. Awake fills and validates the three test slots, and Start queues a loading
 * step that runs Load and then TagAnalytics. Load rebuilds savedValues from the file and from the
 * current experiments; tagging, reporting and GetVariant then read that map. OnInit sends the
 * events for a first-time assignment, guarded by the static flag that Load sets.
 */
#include "src/services/analytics/AbTest.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/files/Files.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"
#include "src/services/analytics/Analytics.h"

namespace blockfall {
namespace {

// Pads to at least two digits: 3 gives "03", while 100 stays "100". The buffer holds the longest
// 32-bit int with its sign.
std::string TwoDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

}  // namespace

// Fields must be read in exactly the order they were written, since each read continues where the
// last one ended. That is why the unused string of a version 0 file is still read: skipping it
// would make the count start in the wrong place.
AbTest::SaveData AbTest::SaveData::Read(GameSave& save) {
    SaveData data;
    const int version = save.GetVersion();
    if (version == 0) data.legacyText = save.ReadString("");
    const int count = save.ReadInt(0);
    // The error check also ends the loop when a damaged count is far larger than the entries
    // present.
    for (int i = 0; i < count && save.GetReadErrors().empty(); ++i) {
        std::string key = save.ReadString("");
        SavedValue value;
        value.variant = save.ReadString("");
        value.newUser = version >= 1 ? save.ReadBool(false) : false;
        if (!save.GetReadErrors().empty()) break;  // a damaged entry is not an assignment
        data.entries.emplace_back(std::move(key), std::move(value));
    }
    return data;
}

// Writes the version 1 layout, without the legacy string, so the save it goes into must carry
// SAVE_FILE_VERSION. Read picks its branches by that number.
void AbTest::SaveData::Write(GameSave& save) const {
    save.WriteInt(static_cast<int>(entries.size()));
    for (const auto& [key, value] : entries) {
        save.WriteString(key);
        save.WriteString(value.variant);
        save.WriteBool(value.newUser);
    }
}

nlohmann::ordered_json AbTest::SaveData::ToJson() const {
    nlohmann::ordered_json json;
    if (legacyText) json["legacyText"] = *legacyText;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [key, value] : entries)
        list.push_back({{"key", key}, {"variant", value.variant}, {"newUser", value.newUser}});
    json["entries"] = std::move(list);
    return json;
}

AbTest::AbTest(AbTestConfig testConfig) : config(std::move(testConfig)), configGiven(true) {}

AbTest::~AbTest() { Singleton::ClearInstance(this); }

// The two flags are static and would otherwise keep their values from an earlier instance. A
// config that fails to load leaves the default slots, whose empty keys make Validate keep them
// inactive.
void AbTest::Awake() {
    Singleton::SetInstance(this);
    initialized = false;
    initializedFirstTime = false;
    if (!configGiven) {
        std::string error;
        const std::filesystem::path file = engine::Paths::Current().assets / "config" / AbTestConfig::FILE_NAME;
        if (std::optional<AbTestConfig> loaded = AbTestConfig::Load(file, error))
            config = std::move(*loaded);
        else
            engine::Log::Error("AbTest: " + error + "; no experiments run");
    }
    // The slots point into this object's own config. Validation has to follow loading, because
    // loading replaces the whole config, including the isActive flags that the other methods test.
    tests = {&config.test1, &config.test2, &config.test3};
    for (Test* test : tests) test->Validate();
}

// The queued step holds a handle rather than `this`, because the component may be gone by the time
// the step runs.
void AbTest::Start() {
    engine::Handle<AbTest> self(this);
    if (ResourceManager::instance)
        // After the analytics step, so that the group tags reach an initialised SDK.
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (AbTest* test = self.Get()) test->Initialize();
        }, "AbTest", std::vector<std::string>{"Analytics"});
    else
        Initialize();
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        // An adopted cloud copy brings the player's own assignments.
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] {
            Load();
            TagAnalytics();
        });
    }
}

// Tagging reads the map that Load fills, so the order matters.
void AbTest::Initialize() {
    Load();
    TagAnalytics();
    initialized = true;
}

// Runs at start-up and again after a cloud save is adopted, so it begins with an empty map.
// Without a file, each active experiment gets a random variant and newUser true; with one, saved
// variants that still exist are kept and only the gaps are filled.
void AbTest::Load() {
    savedValues.clear();
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        for (const Test* test : tests)
            if (test->IsActive()) savedValues[test->key] = {test->GetRandomVariant(), true};
        initializedFirstTime = true;
        Save();
        return;
    }
    // Assigned before (here or on the device the file came from): nothing to report as a first time.
    initializedFirstTime = false;
    // Entries of inactive or removed experiments enter the map too and are written back by Save,
    // so an experiment that is switched on again finds its old assignment. If a key occurs twice,
    // the later entry wins.
    for (auto& [key, value] : GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read).entries) savedValues[key] = std::move(value);
    bool assigned = false;
    for (const Test* test : tests) {
        if (!test->IsActive()) continue;
        auto saved = savedValues.find(test->key);
        if (saved != savedValues.end() && test->HasVariant(saved->second.variant)) continue;
        // A new experiment, or the player's variant was withdrawn: the player was not there from the start.
        const bool useDefault = test->defaultIndexForNonParticipants != -1;
        // With variants A, B, C and a default index of 1, a player whose saved variant is gone
        // gets B; with −1 the variant is drawn. The false flag keeps this player out of the group
        // tags.
        savedValues[test->key] = {useDefault ? test->GetDefaultVariant() : test->GetRandomVariant(), false};
        assigned = true;
    }
    if (assigned) Save();
}

void AbTest::Save() const {
    SaveData data;
    for (const auto& entry : savedValues) data.entries.push_back(entry);
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    data.Write(save);
    save.Save(SAVE_FILE_NAME);
}

// Slot k sets custom dimension k + 1: in slot 0, a variant with id 3 sets dimension 1 to
// "Group_03". Reordering the slots would therefore move an experiment to another dimension.
void AbTest::TagAnalytics() const {
    for (int k = 0; k < TEST_SLOT_COUNT; ++k) {
        const Test& test = *tests[static_cast<size_t>(k)];
        if (!test.IsActive()) continue;
        auto saved = savedValues.find(test.key);
        if (saved == savedValues.end()) {
            engine::Log::Warning("No assignment for this experiment", "AbTest " + test.key);
            continue;
        }
        // 0 is free to mean "not found" because valid ids start at 1.
        const int id = test.GetVariantId(saved->second.variant);
        if (id == 0) {
            engine::Log::Warning("Unknown variant \"" + saved->second.variant + "\"", "AbTest " + test.key);
            continue;
        }
        if (saved->second.newUser) Analytics::SetCustomDimension(k + 1, GetGroupName(id));
    }
}

// Slot 1 with key "speed" and variant "fast" of id 2 sends "ABTest:01_speed:02_fast". Slots count
// from 0 here, unlike the custom dimensions. Clearing the flag at the end keeps a second Init
// event from reporting again.
void AbTest::OnInit() {
    if (!initializedFirstTime) return;
    for (int i = 0; i < TEST_SLOT_COUNT; ++i) {
        const Test& test = *tests[static_cast<size_t>(i)];
        if (!test.IsActive()) continue;
        const std::optional<std::string> variant = GetVariant(test.key);
        if (!variant) continue;
        Analytics::SendCustomEvent("ABTest", TwoDigits(i) + "_" + test.key,
                                   TwoDigits(test.GetVariantId(*variant)) + "_" + *variant, 1.0f);
    }
    initializedFirstTime = false;
}

// Looks only at the assignments, not at whether the experiment is active, so a saved variant of an
// inactive experiment is still returned.
std::optional<std::string> AbTest::GetVariant(const std::string& key) const {
    auto found = savedValues.find(key);
    if (found == savedValues.end()) return std::nullopt;
    return found->second.variant;
}

std::string AbTest::GetGroupName(int id) { return "Group_" + TwoDigits(id); }

}  // namespace blockfall
