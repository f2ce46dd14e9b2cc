/*
 * Keeps two static lists, one of keys that run console commands and one of keys that run actions,
 * and checks both against the keyboard each frame. Registration, help and Update first make sure
 * the default shortcuts are in place. Both Add overloads look in both lists, so a key stands in
 * one of them at most. Destroying the component resets the lists to the defaults.
 */
#include "src/devtools/DebugShortcuts.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "src/devtools/DebugConsole.h"

namespace blockfall {
namespace {

bool defaultsAdded = false;

template <class List>
bool Has(const List& list, engine::Key key) {
    return std::any_of(list.begin(), list.end(), [key](const auto& s) { return s.key == key; });
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

std::vector<DebugShortcuts::DebugShortcut<std::string>>& DebugShortcuts::ConsoleShortcuts() {
    static std::vector<DebugShortcut<std::string>> list;
    return list;
}

std::vector<DebugShortcuts::DebugShortcut<DebugShortcuts::Action>>& DebugShortcuts::ActionShortcuts() {
    static std::vector<DebugShortcut<Action>> list;
    return list;
}

void DebugShortcuts::EnsureDefaults() {
    if (defaultsAdded) return;
    // Set before the calls below: Add calls EnsureDefaults itself and would otherwise recurse
    // without end.
    defaultsAdded = true;
    Add(engine::Key::R, "reset");
    Add(engine::Key::U, "toggleui");
}

void DebugShortcuts::Reset() {
    ConsoleShortcuts().clear();
    ActionShortcuts().clear();
    // With the flag still set, EnsureDefaults would return at once and leave both lists empty.
    defaultsAdded = false;
    EnsureDefaults();
}

void DebugShortcuts::Add(engine::Key key, const std::string& consoleCommand, const std::string& shiftCommand) {
    // The defaults go in first, so R and U are already taken for a caller's first Add; Remove has
    // to free them before they can be given another use.
    EnsureDefaults();
    const std::string name(engine::KeyName(key));
    if (Has(ConsoleShortcuts(), key)) {
        engine::Log::Error("Key " + name + " already is a console shortcut and command " + Quoted(consoleCommand) +
                           " can't be attached to it");
        return;
    }
    if (Has(ActionShortcuts(), key)) {
        engine::Log::Error("Key " + name + " is registered as an action shortcut and console command " +
                           Quoted(consoleCommand) + " can't be attached to it");
        return;
    }
    ConsoleShortcuts().push_back({key, consoleCommand, shiftCommand, !shiftCommand.empty(), {}});
}

void DebugShortcuts::Add(engine::Key key, const std::string& description, Action action, Action shiftAction) {
    EnsureDefaults();
    const std::string name(engine::KeyName(key));
    if (Has(ActionShortcuts(), key)) {
        engine::Log::Error("Key " + name + " already is an action shortcut and the new action can't be attached to it");
        return;
    }
    if (Has(ConsoleShortcuts(), key)) {
        engine::Log::Error("Key " + name +
                           " is registered as a console shortcut and the new action shortcut can't be attached to it");
        return;
    }
    // Read before shiftAction is moved from, after which its state is unspecified.
    const bool hasShift = static_cast<bool>(shiftAction);
    ActionShortcuts().push_back({key, std::move(action), std::move(shiftAction), hasShift, description});
}

// A default removed here stays away until Reset, as defaultsAdded remains true.
void DebugShortcuts::Remove(engine::Key key) {
    std::erase_if(ConsoleShortcuts(), [key](const auto& s) { return s.key == key; });
    std::erase_if(ActionShortcuts(), [key](const auto& s) { return s.key == key; });
}

// Lists console shortcuts first, then actions, with line breaks only between entries. The defaults
// alone give "R: reset" and "U: toggleui" on two lines.
std::string DebugShortcuts::GetHelpString() {
    EnsureDefaults();
    std::vector<std::string> lines;
    for (const auto& shortcut : ConsoleShortcuts()) {
        std::string line = std::string(engine::KeyName(shortcut.key)) + ": " + shortcut.command;
        if (shortcut.hasShiftCommand) line += " / " + shortcut.shiftCommand;
        lines.push_back(line);
    }
    for (const auto& shortcut : ActionShortcuts())
        lines.push_back(std::string(engine::KeyName(shortcut.key)) + ": " + shortcut.description);
    std::string help;
    for (size_t i = 0; i < lines.size(); ++i) help += (i ? "\n" : "") + lines[i];
    return help;
}

void DebugShortcuts::Update() {
    EnsureDefaults();
    if (DebugConsole::IsVisible()) return;
    const engine::Input& input = GetWorld().GetInput();
    const bool shift = input.GetKey(engine::Key::LEFT_SHIFT) || input.GetKey(engine::Key::RIGHT_SHIFT);
    // Copies: a command may add shortcuts while the lists are walked.
    const auto consoleShortcuts = ConsoleShortcuts();
    for (const auto& shortcut : consoleShortcuts) {
        if (!input.GetKeyDown(shortcut.key)) continue;
        // With Shift held, a shortcut that has no shift command does nothing; it does not fall
        // back to the plain one.
        if (!shift)
            DebugConsole::Execute(shortcut.command);
        else if (shortcut.hasShiftCommand)
            DebugConsole::Execute(shortcut.shiftCommand);
    }
    // Copied after the console commands have run, so actions they added or removed already count
    // in this frame.
    const auto actionShortcuts = ActionShortcuts();
    for (const auto& shortcut : actionShortcuts) {
        if (!input.GetKeyDown(shortcut.key)) continue;
        // Calling an empty std::function throws, so a missing action is skipped; hasShiftCommand
        // was set from the same test.
        if (!shift && shortcut.command)
            shortcut.command();
        else if (shift && shortcut.hasShiftCommand)
            shortcut.shiftCommand();
    }
}

}  // namespace blockfall
