#pragma once
// The start menu's island button: tappable from the island's level on, its "Unlock" hint gone then.
#include "engine/scene/Component.h"

namespace blockfall {

class IdleButtonController : public engine::Component {
public:
    static constexpr int MIN_LEVEL = 3;

    void Refresh();

protected:
    void Start() override;
};

// The island button's badge: the number of open jobs, shown while there is at least one.
class IdleNotificationController : public engine::Component {
public:
    static constexpr const char* BADGE_PATH = "Notifications/Badge";

    int GetShownCount() const { return shownCount; }

protected:
    void Update() override;

private:
    int shownCount = -1;
};

}  // namespace blockfall
