#include "src/devtools/DebugConsole.h"

#include <charconv>
#include <sstream>
#include <variant>

#include "engine/core/Log.h"
#include "src/core/ResourceManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/MessageManager.h"

namespace blockfall {
namespace {

struct Command {
    DebugConsole::CommandInfo info;
    std::variant<DebugConsole::NoArgument, DebugConsole::IntArgument, DebugConsole::StringArgument,
                 DebugConsole::TwoStringArguments>
        method;
};

struct Registry {
    std::vector<Command> commands;
    bool visible = false;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

template <class M>
void Add(const std::string& name, const std::string& description, M method, const std::string& nameSpace,
         const char* arguments) {
    for (Command& existing : GetRegistry().commands)
        if (existing.info.name == name && existing.info.nameSpace == nameSpace) {
            existing.method = std::move(method);  // a new world's manager replaces the old one's
            existing.info.description = description;
            return;
        }
    GetRegistry().commands.push_back({{name, nameSpace, arguments, description}, std::move(method)});
}

std::string FullName(const DebugConsole::CommandInfo& info) {
    return info.nameSpace.empty() ? info.name : info.nameSpace + "." + info.name;
}

}  // namespace

void DebugConsole::Start() {
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([this] { Init(); }, LOADING_STEP);
    else
        Init();
}

void DebugConsole::Init() {
    // Restarting now would cut a running scene load short: the restart waits for it (Update).
    AddCommand("reset", "Resets the scene", [this] { resetPending = true; });
    AddCommand("toggleui", "Toggles UI visibility", [] {
        if (MessageManager::instance && MessageManager::instance->AskBoolIfAnswered("ToggleUi", false)) return;
        engine::Log::Warning("There is no UI to toggle yet", "Console");
    }, "ui");
}

void DebugConsole::Update() {
    SceneTransitionManager* transitions = SceneTransitionManager::instance;
    if (!resetPending || !transitions || transitions->IsTransitioning() ||
        transitions->GetCurrentScene() != SceneTransitionManager::Scene::GAME)
        return;
    resetPending = false;
    transitions->RestartGameScene();
}

void DebugConsole::AddCommand(const std::string& command, const std::string& description, NoArgument method,
                              const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "");
}
void DebugConsole::AddCommand(const std::string& command, const std::string& description, IntArgument method,
                              const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "int");
}
void DebugConsole::AddCommand(const std::string& command, const std::string& description, StringArgument method,
                              const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "string");
}
void DebugConsole::AddCommand(const std::string& command, const std::string& description,
                              TwoStringArguments method, const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "string string");
}

std::vector<DebugConsole::CommandInfo> DebugConsole::Commands() {
    std::vector<CommandInfo> out;
    for (const Command& command : GetRegistry().commands) out.push_back(command.info);
    return out;
}

bool DebugConsole::IsVisible() { return GetRegistry().visible; }
void DebugConsole::SetVisible(bool visible) { GetRegistry().visible = visible; }
void DebugConsole::Clear() { GetRegistry().commands.clear(); }

bool DebugConsole::Execute(const std::string& line) {
    std::istringstream words(line);
    std::string typed;
    words >> typed;
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    if (typed.empty()) return false;
    engine::Log::Info("> " + line, "Console");

    // "progression.level" names one command; "level" any command of that name when only one has it.
    const size_t dot = typed.find('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : typed.substr(0, dot);
    const std::string name = dot == std::string::npos ? typed : typed.substr(dot + 1);
    std::vector<Command*> matches;
    for (Command& command : GetRegistry().commands)
        if (command.info.name == name && (dot == std::string::npos || command.info.nameSpace == nameSpace))
            matches.push_back(&command);
    if (matches.empty()) {
        engine::Log::Error("Unknown command \"" + typed + "\"", "Console");
        return false;
    }
    if (matches.size() > 1) {
        std::string names;
        for (const Command* match : matches) names += " \"" + FullName(match->info) + "\"";
        engine::Log::Error("Command \"" + typed + "\" is ambiguous; use one of" + names, "Console");
        return false;
    }
    Command& command = *matches.front();
    auto wrongArguments = [&] {
        engine::Log::Error("Command \"" + FullName(command.info) + "\" takes " +
                               (command.info.arguments.empty() ? std::string("no arguments") : command.info.arguments),
                           "Console");
        return false;
    };
    try {
        if (auto* none = std::get_if<NoArgument>(&command.method)) {
            if (!arguments.empty()) return wrongArguments();
            (*none)();
        } else if (auto* withInt = std::get_if<IntArgument>(&command.method)) {
            int value = 0;
            if (arguments.size() != 1) return wrongArguments();
            const std::string& text = arguments[0];
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec != std::errc() || end != text.data() + text.size()) return wrongArguments();
            (*withInt)(value);
        } else if (auto* withString = std::get_if<StringArgument>(&command.method)) {
            if (arguments.size() != 1) return wrongArguments();
            (*withString)(arguments[0]);
        } else if (auto* withTwo = std::get_if<TwoStringArguments>(&command.method)) {
            if (arguments.size() != 2) return wrongArguments();
            (*withTwo)(arguments[0], arguments[1]);
        }
    } catch (const std::exception& e) {
        engine::Log::Exception("Command \"" + FullName(command.info) + "\" failed: " + e.what(), "Console");
        return false;
    }
    return true;
}

}  // namespace blockfall
