/*
 * Builds the progression id of the level being played by joining a type word and a number, both
 * read from the live level and challenge state at each call.
 */
#include "src/services/analytics/AnalyticsExtensions.h"

#include <cstdio>

#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"

namespace blockfall {

std::string AnalyticsExtensions::GetCurrentLevelType() {
    // Bonus is tested first, so a bonus level reads "Bonus" even while a challenge is active.
    if (LevelManager::instance && LevelManager::instance->IsBonusLevel()) return "Bonus";
    if (ChallengeSource::IsChallengeActive()) return "Challenge";
    return "Level";
}

int AnalyticsExtensions::GetCurrentLevelNumber() {
    return LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 0;
}

std::string AnalyticsExtensions::GetLevelId(std::string_view levelType, int levelNum) {
    if (levelNum > MAX_NUMBERED_LEVEL) return std::string(levelType) + "9999+";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", levelNum);
    return std::string(levelType) + digits;
}

std::string AnalyticsExtensions::GetCurrentLevelId() const {
    return GetLevelId(GetCurrentLevelType(), GetCurrentLevelNumber());
}

}  // namespace blockfall
