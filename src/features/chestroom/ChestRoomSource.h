#pragma once
// What the HUD and the win screen need from the chest room: the key count and whether a chest can
// be opened. The chest room manager implements it and registers itself; while nothing is
// registered there are no keys and no chest is available.

namespace blockfall {

class ChestRoomSource {
public:
    static inline ChestRoomSource* instance = nullptr;

    virtual ~ChestRoomSource() {
        if (instance == this) instance = nullptr;
    }

    // Keys collected towards the chests (0 to 3).
    virtual int GetKeyCount() const = 0;
    // Whether the player has the keys to open the chest room now.
    virtual bool IsChestAvailable() const = 0;

    static int KeyCount() { return instance ? instance->GetKeyCount() : 0; }
    static bool ChestAvailable() { return instance && instance->IsChestAvailable(); }
};

}  // namespace blockfall
