/*
 * Plays a two-step review flow from settings and counters that last as long as the process.
 * RequestReviewFlow hands out an id, LaunchReviewFlow takes it and counts a shown review, and
 * either can answer with an error name from the settings instead. Load builds such settings from a
 * JSON file; they take effect once passed to SetSettings.
 */
#include "sdk/review/InAppReview.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"

namespace sdk {
namespace {

constexpr const char* LOG_CONTEXT = "InAppReview";

// Created on first use, so the settings exist even for a caller that runs during static
// initialisation.
InAppReviewSettings& Current() {
    static InAppReviewSettings settings;
    return settings;
}

// Starts at 1 because 0, the default in ReviewInfo, marks one that no request has filled.
int nextInfoId = 1;
int shownCount = 0;

}  // namespace

std::optional<InAppReviewSettings> InAppReviewSettings::Load(const std::filesystem::path& file, std::string& error) {
    using nlohmann::json;
    const std::optional<nlohmann::json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const nlohmann::json& root = *loaded;
    InAppReviewSettings settings;
    if (root.contains("available")) {
        if (!root["available"].is_boolean()) {
            error = file.string() + ": field \"available\": must be true or false";
            return std::nullopt;
        }
        settings.available = root["available"];
    }
    // Pairs a field's name with the member it fills, so both share one check; an absent field
    // keeps its empty default.
    for (auto [field, target] : {std::pair{"requestError", &settings.requestError},
                                 std::pair{"launchError", &settings.launchError}}) {
        if (!root.contains(field)) continue;
        if (!root[field].is_string()) {
            error = file.string() + ": field \"" + field + "\": must be an error name or empty";
            return std::nullopt;
        }
        *target = root[field];
    }
    return settings;
}

const InAppReviewSettings& InAppReview::GetSettings() { return Current(); }

void InAppReview::SetSettings(InAppReviewSettings settings) { Current() = std::move(settings); }

bool InAppReview::IsAvailable() { return Current().available; }

std::string InAppReview::RequestReviewFlow(ReviewInfo& info) {
    // Unavailability wins over requestError, and info stays untouched in both cases.
    if (!Current().available) return UNAVAILABLE_ERROR;
    if (!Current().requestError.empty()) return Current().requestError;
    info.id = nextInfoId++;
    return {};
}

std::string InAppReview::LaunchReviewFlow(const ReviewInfo& info) {
    if (info.id == 0) return "INVALID_REQUEST";
    if (!Current().launchError.empty()) return Current().launchError;
    ++shownCount;
    engine::Log::Info("In-app review shown", LOG_CONTEXT);
    return {};
}

int InAppReview::GetShownCount() { return shownCount; }

}  // namespace sdk
