#pragma once
// What the start menu needs from the skins: how many new skins its skins button badges. The skins
// feature implements it and registers itself; while nothing is registered the count is 0.

namespace blockfall {

class SkinsNotificationSource {
public:
    static inline SkinsNotificationSource* instance = nullptr;

    virtual ~SkinsNotificationSource() {
        if (instance == this) instance = nullptr;
    }

    // New skins over all packs, as the skins badge counts them.
    virtual int GetCount() const = 0;

    static int Count() { return instance ? instance->GetCount() : 0; }
};

}  // namespace blockfall
