#pragma once
// One skin of a pack: its id, the object template of its look, and whether the player owns it and
// has worn it. The catalogue order and the templates come from the configuration; SkinsManager
// changes the two flags.
#include <string>

namespace engine {
class Template;
}

namespace blockfall {

class UnlockableSkin {
public:
    static constexpr const char* DEFAULT_ID = "default";  // spared by the lock-all and lock-pack commands

    std::string id;
    // The look, instantiated under the hole or in menus; null (or a template of zero-size bounds)
    // stands for no visual, shown as "None" in the skins menu.
    const engine::Template* skinTemplate = nullptr;
    bool locked = true;
    bool selectedOnce = false;  // worn at least once; an owned skin with this false is new

    bool IsNew() const { return !locked && !selectedOnce; }
};

}  // namespace blockfall
