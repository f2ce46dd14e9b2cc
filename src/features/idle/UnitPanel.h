#pragma once
// One decoration's card in the decorations panel: its picture and name, and either the button
// that unlocks it with a rewarded ad or the mark that it is owned.
#include <string>

#include "engine/scene/Component.h"

namespace blockfall {

class UnitPanel : public engine::Component {
public:
    static constexpr const char* AD_ZONE = "idle-decoration";

    bool built = false;
    std::string areaId;
    std::string unitId;

    void SetUp(const std::string& area, const std::string& unit);
    // The build button: a rewarded ad unlocks the decoration for free.
    void SetToNextLevel();
    // Owned is what idle.bin holds, so a card never claims a decoration that was not stored.
    void Refresh();
};

}  // namespace blockfall
