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

bool IsIndexValid(int index, size_t count) { return index >= -1 && index < static_cast<int>(count); }

AbTestConfig::Test ReadTest(const json& slot) {
    AbTestConfig::Test test;
    test.key = slot.value("key", std::string());
    test.defaultIndexForNonParticipants = slot.value("defaultIndexForNonParticipants", -1);
    test.overrideIndex = slot.value("overrideIndex", -1);
    if (slot.contains("values")) {
        if (!slot.at("values").is_array()) throw std::runtime_error("\"values\" must be an array");
        for (const json& value : slot.at("values")) {
            if (!value.is_object()) throw std::runtime_error("each value must be an object");
            test.values.push_back({value.value("variant", std::string()), value.value("probability", 0),
                                   value.value("id", 0)});
        }
    }
    return test;
}

}  // namespace

void AbTestConfig::Test::Validate() {
    isInitialized = true;
    isActive = false;
    if (key.empty()) return;
    bool valid = true;
    if (values.empty()) {
        Diagnose(key, "Values not defined!");
        valid = false;
    }
    if (std::any_of(values.begin(), values.end(),
                    [](const Value& v) { return v.id < MIN_VARIANT_ID || v.id > MAX_VARIANT_ID; })) {
        Diagnose(key, "Id must be between 1 and 20!");
        valid = false;
    }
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
    isActive = valid;
}

bool AbTestConfig::Test::IsDefaultIndexValid() const {
    return IsIndexValid(defaultIndexForNonParticipants, values.size());
}

int AbTestConfig::Test::GetVariantId(const std::string& variant) const {
    for (const Value& value : values)
        if (value.variant == variant) return value.id;
    return 0;
}

bool AbTestConfig::Test::HasVariant(const std::string& variant) const { return GetVariantId(variant) != 0; }

std::string AbTestConfig::Test::GetRandomVariant() const {
    std::vector<int> weights;
    for (const Value& value : values) weights.push_back(std::max(value.probability, 0));
    const int index = KRandom::Index(std::span<const int>(weights));
    if (index < 0) return GetDefaultVariant();
    return values[static_cast<size_t>(index)].variant;
}

std::string AbTestConfig::Test::GetDefaultVariant() const {
    if (values.empty()) return {};
    if (defaultIndexForNonParticipants >= 0 && IsDefaultIndexValid())
        return values[static_cast<size_t>(defaultIndexForNonParticipants)].variant;
    return values.front().variant;
}

std::optional<AbTestConfig> AbTestConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const json& root = *loaded;
    AbTestConfig config;
    const std::pair<const char*, Test*> slots[] = {
        {"test1", &config.test1}, {"test2", &config.test2}, {"test3", &config.test3}};
    for (const auto& [name, test] : slots) {
        if (!root.contains(name)) continue;
        try {
            if (!root.at(name).is_object()) throw std::runtime_error("must be an object");
            *test = ReadTest(root.at(name));
        } catch (const std::exception& e) {  // the library's type errors and ours
            error = file.string() + ": field \"" + name + "\": " + e.what();
            return std::nullopt;
        }
    }
    return config;
}

}  // namespace blockfall
