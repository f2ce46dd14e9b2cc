#pragma once
// The developer console's commands: modules register text commands, QA scripts and the console
// window run them. In builds without developer tools every call here does nothing.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Component.h"

namespace blockfall {

class LogHistory;

// As a component (start-up scene, developer builds only) it queues its loading step, which
// registers the console's own commands ("reset", "toggleui", "help") and, in a window, creates the
// console window "Console" (opened with the ` key) and the developer overlays.
//
// A line names a command as "name" or "namespace.name". A bare name means the command of that
// name outside any namespace if there is one, else the only namespaced command of that name.
class DebugConsole : public engine::Component {
public:
    struct CommandInfo {
        std::string name;
        std::string nameSpace;  // empty for commands like "reset"
        std::string arguments;  // "", "int", "string" or "string string"
        std::string description;
        std::vector<std::string> aliases;  // other names of the same command ("env" for "environment")
    };
    // The indices an int argument may take: first to first + count() - 1, with count read when the
    // command runs (the number of challenges or environments known by then).
    struct IndexRange {
        int first = 0;
        std::function<int()> count;
    };
    // The values an int argument may take, both ends included ("level" goes from 1 to 100000).
    struct IntRange {
        int min = std::numeric_limits<int>::min();
        int max = std::numeric_limits<int>::max();
    };

    using NoArgument = std::function<void()>;
    using IntArgument = std::function<void(int)>;
    using StringArgument = std::function<void(const std::string&)>;
    using TwoStringArguments = std::function<void(const std::string&, const std::string&)>;

    static void AddCommand(const std::string& command, const std::string& description, NoArgument method,
                           const std::string& nameSpace = {});
    static void AddCommand(const std::string& command, const std::string& description, IntArgument method,
                           const std::string& nameSpace = {});
    static void AddCommand(const std::string& command, const std::string& description, StringArgument method,
                           const std::string& nameSpace = {});
    static void AddCommand(const std::string& command, const std::string& description, TwoStringArguments method,
                           const std::string& nameSpace = {});
    // An int command whose argument is an index: one outside `range` logs an error and runs nothing.
    static void AddCommand(const std::string& command, const std::string& description, IntArgument method,
                           IndexRange range, const std::string& nameSpace = {});
    // An int command with bounds: a value outside `range` logs an error and runs nothing.
    static void AddCommand(const std::string& command, const std::string& description, IntArgument method,
                           IntRange range, const std::string& nameSpace = {});
    // Lets `alias` name the command `command` of `nameSpace` too; an unknown command logs an error.
    static void AddAlias(const std::string& alias, const std::string& command, const std::string& nameSpace = {});
    // Runs a line as if typed: "level 12" or "progression.level 12". False (and an error logged) when
    // the command is unknown, ambiguous or its arguments don't fit: an int argument must be a whole
    // number that an int holds, inside the command's bounds.
    static bool Execute(const std::string& line);
    static std::vector<CommandInfo> Commands();
    // One line per command: its full name, aliases, argument types and description.
    static std::string GetHelpString();
    // Whether the console window is open (a state of its own headless, where nothing is drawn).
    static bool IsVisible();
    static void SetVisible(bool visible);
    static constexpr engine::Key TOGGLE_KEY = engine::Key::BACKQUOTE;
    // Forgets every command (a new world registers its own).
    static void Clear();
    static constexpr const char* LOADING_STEP = "DebugConsole";
    // Whether this build carries the developer tools at all.
    static constexpr bool IsAvailable() {
#if BLOCKFALL_DEVTOOLS
        return true;
#else
        return false;
#endif
    }

#if BLOCKFALL_DEVTOOLS
protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Init();
    void CreateWindowObjects();
    bool resetPending = false;
    std::shared_ptr<LogHistory> history;  // every log line since Awake, for the console window (windowed only)
#endif
};

#if !BLOCKFALL_DEVTOOLS
inline void DebugConsole::AddCommand(const std::string&, const std::string&, NoArgument, const std::string&) {}
inline void DebugConsole::AddCommand(const std::string&, const std::string&, IntArgument, const std::string&) {}
inline void DebugConsole::AddCommand(const std::string&, const std::string&, StringArgument, const std::string&) {}
inline void DebugConsole::AddCommand(const std::string&, const std::string&, TwoStringArguments, const std::string&) {}
inline void DebugConsole::AddCommand(const std::string&, const std::string&, IntArgument, IndexRange,
                                     const std::string&) {}
inline void DebugConsole::AddCommand(const std::string&, const std::string&, IntArgument, IntRange,
                                     const std::string&) {}
inline void DebugConsole::AddAlias(const std::string&, const std::string&, const std::string&) {}
inline std::string DebugConsole::GetHelpString() {
    return {};
}
inline bool DebugConsole::Execute(const std::string&) {
    return false;
}
inline std::vector<DebugConsole::CommandInfo> DebugConsole::Commands() {
    return {};
}
inline bool DebugConsole::IsVisible() {
    return false;
}
inline void DebugConsole::SetVisible(bool) {}
inline void DebugConsole::Clear() {}
#endif

}  // namespace blockfall
