#pragma once
// Keyboard shortcuts of the developer tools: a key runs a console command, or an action. They are
// not run while the console window is open.
#include <functional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Component.h"

namespace blockfall {

class DebugShortcuts : public engine::Component {
public:
    template <class T>
    struct DebugShortcut {
        engine::Key key;
        T command;
        T shiftCommand;
        bool hasShiftCommand = false;
        std::string description;  // action shortcuts
    };
    using Action = std::function<void()>;

    // A key may carry one shortcut of either kind; a second is refused with an error.
    static void Add(engine::Key key, const std::string& consoleCommand, const std::string& shiftCommand = {});
    static void Add(engine::Key key, const std::string& description, Action action, Action shiftAction = nullptr);
    // Forgets the key's shortcut (its owner is going away).
    static void Remove(engine::Key key);
    static std::string GetHelpString();
    // Forgets every shortcut and registers the defaults again.
    static void Reset();

protected:
    void Update() override;
    // The lists outlive a world: the next world's owners register their shortcuts afresh.
    void OnDestroy() override { Reset(); }

private:
    static void EnsureDefaults();
    static std::vector<DebugShortcut<std::string>>& ConsoleShortcuts();
    static std::vector<DebugShortcut<Action>>& ActionShortcuts();
};

}  // namespace blockfall
