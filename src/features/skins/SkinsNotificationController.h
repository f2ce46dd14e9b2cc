#pragma once
// A badge with a count over a pack's tab: new skins plus one when something can be bought.
#include <string>

#include "engine/scene/Component.h"

namespace blockfall {

class SkinsNotificationController : public engine::Component {
public:
    std::string packId;  // empty: every pack

    // Shows, hides and counts; `justOpened` hides a zero count at once.
    void Refresh(bool justOpened);
    // The count over every pack (the start screen's badge).
    static int GetCount();
    bool IsShowing() const { return showing; }
    int GetCachedCount() const { return cachedNewSkinCount; }

private:
    bool showing = false;
    int cachedNewSkinCount = -1;
};

}  // namespace blockfall
