#pragma once
// The developer console's commands: modules register text commands, QA scripts and the console
// window run them. In builds without developer tools every call here does nothing.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace blockfall {

// As a component (start-up scene, developer builds only) it queues its loading step, which
// registers the console's own commands "reset" and "toggleui".
class DebugConsole : public engine::Component {
public:
    struct CommandInfo {
        std::string name;
        std::string nameSpace;  // empty for commands like "reset"
        std::string arguments;  // "", "int", "string" or "string string"
        std::string description;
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
    // Runs a line as if typed: "level 12" or "progression.level 12". False (and an error logged) when
    // the command is unknown, ambiguous or its arguments don't fit.
    static bool Execute(const std::string& line);
    static std::vector<CommandInfo> Commands();
    static bool IsVisible();
    static void SetVisible(bool visible);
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
    void Start() override;
    void Update() override;

private:
    void Init();
    bool resetPending = false;
#endif
};

#if !BLOCKFALL_DEVTOOLS
inline void DebugConsole::AddCommand(const std::string&, const std::string&, NoArgument, const std::string&) {}
inline void DebugConsole::AddCommand(const std::string&, const std::string&, IntArgument, const std::string&) {}
inline void DebugConsole::AddCommand(const std::string&, const std::string&, StringArgument, const std::string&) {}
inline void DebugConsole::AddCommand(const std::string&, const std::string&, TwoStringArguments, const std::string&) {}
inline bool DebugConsole::Execute(const std::string&) { return false; }
inline std::vector<DebugConsole::CommandInfo> DebugConsole::Commands() { return {}; }
inline bool DebugConsole::IsVisible() { return false; }
inline void DebugConsole::SetVisible(bool) {}
inline void DebugConsole::Clear() {}
#endif

}  // namespace blockfall
