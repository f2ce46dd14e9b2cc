#pragma once
// The game's names for its levels in progression events: "Level0007", "Bonus0042", "Challenge0012",
// from the level type and the common-level number.
#include <string>
#include <string_view>

#include "src/services/analytics/AnalyticsExtensionsBase.h"

namespace blockfall {

class AnalyticsExtensions : public AnalyticsExtensionsBase {
public:
    static constexpr int MAX_NUMBERED_LEVEL = 9999;  // higher numbers all read "9999+"

    // "Bonus" while a bonus level is on, else "Challenge" while a challenge is, else "Level".
    static std::string GetCurrentLevelType();
    // The common-level number, also during bonus and challenge levels; 0 without a level manager.
    static int GetCurrentLevelNumber();
    // levelType and levelNum as at least four digits ("Level0007"), or levelType + "9999+" from 10000 on.
    static std::string GetLevelId(std::string_view levelType, int levelNum);
    std::string GetCurrentLevelId() const override;
};

}  // namespace blockfall
