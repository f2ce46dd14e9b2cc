/*
 * Reads the experiment definitions from JSON, checks them and picks variants from them. Checking
 * happens in two stages: Load rejects the whole file when a field has a wrong type or is out of
 * range, and Validate later judges each experiment as a whole and only deactivates the one that
 * breaks a rule. The picking methods work on the list of values, so callers test IsActive first.
 */
#include "src/services/analytics/AbTestConfig.h"

#include <algorithm>
#include <set>
#include <span>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "src/core/KRandom.h"

namespace blockfall {
namespace {

using nlohmann::json;

void Diagnose(const std::string& key, const char* message) { engine::Log::Warning(message, "AbTest " + key); }

// −1 stands for "no index" and is accepted even for an empty list. With 3 values the valid range
// is −1 to 2.
bool IsIndexValid(int index, size_t count) { return index >= -1 && index < static_cast<int>(count); }

using engine::ConfigFile::FieldError;
using engine::ConfigFile::ReadInRange;

// Variant ids are unique and from MIN_VARIANT_ID to MAX_VARIANT_ID, so no test has more values.
constexpr size_t MAX_VALUES = AbTestConfig::MAX_VARIANT_ID - AbTestConfig::MIN_VARIANT_ID + 1;
// The weights of a test are summed: small enough that MAX_VALUES of them fit an int.
constexpr int MAX_PROBABILITY = 1000000;

// Problems leave as exceptions, either FieldError or the JSON library's own type errors, and Load
// turns both into a message. `at` is the path prefix for that message, such as "test1.".
AbTestConfig::Test ReadTest(const json& slot, const std::string& at) {
    AbTestConfig::Test test;
    test.key = slot.value("key", std::string());
    const int maxIndex = static_cast<int>(MAX_VALUES) - 1;
    // The values are not read yet, so the indexes are held only to the largest possible list, 0 to
    // 19 or −1. An index of 5 with 3 values passes here and is caught by Validate.
    ReadInRange(slot, "defaultIndexForNonParticipants", test.defaultIndexForNonParticipants, -1, maxIndex, at);
    ReadInRange(slot, "overrideIndex", test.overrideIndex, -1, maxIndex, at);
    if (slot.contains("values")) {
        const json& values = slot.at("values");
        if (!values.is_array()) throw FieldError{at + "values", "must be an array"};
        // The limit is 20 − 1 + 1 = 20 values; a longer list could not have unique ids.
        if (values.size() > MAX_VALUES)
            throw FieldError{at + "values", "holds " + std::to_string(values.size()) + " values, at most " +
                                                std::to_string(MAX_VALUES) + " are allowed"};
        for (size_t i = 0; i < values.size(); ++i) {
            const json& value = values[i];
            // Gives errors an exact place, such as "test1.values[2].", to which the field's name
            // is added.
            const std::string field = at + "values[" + std::to_string(i) + "].";
            if (!value.is_object()) throw FieldError{at + "values", "each value must be an object"};
            AbTestConfig::Test::Value read{value.value("variant", std::string()), 0, 0};
            ReadInRange(value, "probability", read.probability, 0, MAX_PROBABILITY, field);
            ReadInRange(value, "id", read.id, AbTestConfig::MIN_VARIANT_ID, AbTestConfig::MAX_VARIANT_ID, field);
            test.values.push_back(std::move(read));
        }
    }
    return test;
}

}  // namespace

// Runs through all the checks instead of stopping at the first failure, so one run logs every
// broken rule. isActive is cleared first and set last, which makes it correct to validate again
// after a change.
void AbTestConfig::Test::Validate() {
    isInitialized = true;
    isActive = false;
    // An empty key is an unused slot and not a mistake, so it stays inactive without a warning.
    if (key.empty()) return;
    bool valid = true;
    if (values.empty()) {
        Diagnose(key, "Values not defined!");
        valid = false;
    }
    // Id 0 must stay out, because GetVariantId returns it for an unknown variant.
    if (std::any_of(values.begin(), values.end(),
                    [](const Value& v) { return v.id < MIN_VARIANT_ID || v.id > MAX_VARIANT_ID; })) {
        Diagnose(key, "Id must be between 1 and 20!");
        valid = false;
    }
    // The set drops repeats, so ids 1, 2, 2 leave two entries against three values and the test
    // fails.
    std::set<int> ids;
    for (const Value& value : values) ids.insert(value.id);
    if (ids.size() != values.size()) {
        Diagnose(key, "Same id is not allowed!");
        valid = false;
    }
    if (!IsIndexValid(defaultIndexForNonParticipants, values.size())) {
        Diagnose(key, "Default index is not valid!");
        valid = false;
    }
    if (!IsIndexValid(overrideIndex, values.size())) {
        Diagnose(key, "Override index is not valid!");
        valid = false;
    }
    if (std::any_of(values.begin(), values.end(), [](const Value& v) { return v.variant.empty(); })) {
        Diagnose(key, "Variant must not be empty!");
        valid = false;
    }
    // Assigned only after the last check, so a single failure is enough to keep the experiment
    // inactive.
    isActive = valid;
}

bool AbTestConfig::Test::IsDefaultIndexValid() const {
    return IsIndexValid(defaultIndexForNonParticipants, values.size());
}

// Matching is exact and case-sensitive. TagAnalytics turns the id into the group name, so changing
// a variant's id moves its players to another group.
int AbTestConfig::Test::GetVariantId(const std::string& variant) const {
    for (const Value& value : values)
        if (value.variant == variant) return value.id;
    return 0;
}

bool AbTestConfig::Test::HasVariant(const std::string& variant) const { return GetVariantId(variant) != 0; }

// The weights are relative and need not add up to 100: with 1 and 3 the second variant has three
// chances in four. They are built in the order of `values`, so the drawn index fits both lists.
// Negative weights count as 0, which matters for a config built in code, where no range check has
// run.
std::string AbTestConfig::Test::GetRandomVariant() const {
    std::vector<int> weights;
    for (const Value& value : values) weights.push_back(std::max(value.probability, 0));
    const int index = KRandom::Index(std::span<const int>(weights));
    if (index < 0) return GetDefaultVariant();
    return values[static_cast<size_t>(index)].variant;
}

// For A, B, C an index of 2 gives C, while −1 or an index past the end gives A. An empty list
// gives an empty name.
std::string AbTestConfig::Test::GetDefaultVariant() const {
    if (values.empty()) return {};
    if (defaultIndexForNonParticipants >= 0 && IsDefaultIndexValid())
        return values[static_cast<size_t>(defaultIndexForNonParticipants)].variant;
    return values.front().variant;
}

// Fills a local config and returns it only when every slot was read, so a bad third slot also
// discards the first two and the caller never sees half a config.
std::optional<AbTestConfig> AbTestConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const json& root = *loaded;
    AbTestConfig config;
    const std::pair<const char*, Test*> slots[] = {
        {"test1", &config.test1}, {"test2", &config.test2}, {"test3", &config.test3}};
    for (const auto& [name, test] : slots) {
        // A missing slot keeps its defaults; the empty key then leaves it without an experiment.
        if (!root.contains(name)) continue;
        try {
            // Thrown so that the general handler below adds the file and slot name to the text.
            if (!root.at(name).is_object()) throw std::runtime_error("must be an object");
            *test = ReadTest(root.at(name), std::string(name) + ".");
        } catch (const FieldError& e) {
            error = engine::ConfigFile::Describe(file, e);
            return std::nullopt;
        } catch (const std::exception& e) {  // the library's type errors and ours
            error = file.string() + ": field \"" + name + "\": " + e.what();
            return std::nullopt;
        }
    }
    return config;
}

}  // namespace blockfall
