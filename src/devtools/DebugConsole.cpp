/*
 * Keeps one program-wide table of text commands and runs typed lines against it. Registering goes
 * through the AddCommand overloads into Add, which stores each callable with its argument kind and
 * limits. Execute splits a line into words, lets FindCommand pick the entry, checks the arguments
 * against that entry and calls it. These static parts work without a component. The component
 * itself adds the console's own commands and window objects in Init, and Awake has to come before
 * that because it decides whether there is a log history to show.
 */
#include "src/devtools/DebugConsole.h"

#include <charconv>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/devtools/ConsoleWindow.h"
#include "src/devtools/DebugOverlays.h"
#include "src/devtools/DebugShortcuts.h"
#include "src/devtools/LogHistory.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

constexpr const char* LOG_TAG = "Console";

// The alternative held by `method` decides which arguments Execute demands; `info.arguments` is
// only the wording for help and errors, so the two have to be set together. Through AddCommand an
// entry gets `range` or `bounds` or neither, not both.
struct Command {
    DebugConsole::CommandInfo info;
    std::variant<DebugConsole::NoArgument, DebugConsole::IntArgument, DebugConsole::StringArgument,
                 DebugConsole::TwoStringArguments>
        method;
    std::optional<DebugConsole::IndexRange> range;  // int commands taking an index
    std::optional<DebugConsole::IntRange> bounds;   // int commands with bounds of their own
};

struct Registry {
    std::vector<Command> commands;
    bool visible = false;
};

// Built on first use and kept until the program ends, so commands outlive the component or world
// that registered them unless Clear is called.
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

std::string FullName(const DebugConsole::CommandInfo& info) {
    return info.nameSpace.empty() ? info.name : info.nameSpace + "." + info.name;
}

// Aliases are stored without a namespace, so in "space.alias" the namespace has already been
// compared by the caller.
bool IsNamed(const Command& command, const std::string& name) {
    if (command.info.name == name) return true;
    for (const std::string& alias : command.info.aliases)
        if (alias == name) return true;
    return false;
}

// Name and namespace together are the key: the same name may exist in several namespaces, while a
// second registration under the same pair replaces the first.
template <class M>
void Add(const std::string& name, const std::string& description, M method, const std::string& nameSpace,
         const char* arguments, std::optional<DebugConsole::IndexRange> range = std::nullopt,
         std::optional<DebugConsole::IntRange> bounds = std::nullopt) {
    // Execute splits a line at whitespace and FindCommand splits the first word at a dot, so a
    // name holding either could not be typed. An empty namespace passes this test and means a
    // command outside any namespace.
    if (name.empty() || name.find_first_of(". \t") != std::string::npos ||
        nameSpace.find_first_of(". \t") != std::string::npos) {
        engine::Log::Error("Command \"" + name + "\" in namespace \"" + nameSpace +
                               "\" not registered: names are single words without dots",
                           LOG_TAG);
        return;
    }
    for (Command& existing : GetRegistry().commands)
        if (existing.info.name == name && existing.info.nameSpace == nameSpace) {
            // Callable, argument text and limits change together, since the new callable may take
            // another kind of argument. The entry keeps its place in the list and its aliases.
            existing.method = std::move(method);  // a new world's manager replaces the old one's
            existing.info.description = description;
            existing.info.arguments = arguments;
            existing.range = std::move(range);
            existing.bounds = bounds;
            return;
        }
    // Growing the vector can move its entries, so a pointer from FindCommand is good only until
    // the next registration.
    GetRegistry().commands.push_back(
        {{name, nameSpace, arguments, description, {}}, std::move(method), std::move(range), bounds});
}

// The command a typed name means (see the class comment); null with the error logged when none or
// several do.
Command* FindCommand(const std::string& typed) {
    // Only the first dot splits: "a.b.c" looks for "b.c" in namespace "a". A leading dot gives an
    // empty namespace, so ".reset" searches only the commands outside any namespace.
    const size_t dot = typed.find('.');
    std::vector<Command*> matches;
    if (dot != std::string::npos) {
        const std::string nameSpace = typed.substr(0, dot), name = typed.substr(dot + 1);
        for (Command& command : GetRegistry().commands)
            if (command.info.nameSpace == nameSpace && IsNamed(command, name)) matches.push_back(&command);
    } else {
        // Returning at the first hit lets a command outside any namespace, by name or alias, hide
        // the namespaced ones instead of making the word ambiguous.
        for (Command& command : GetRegistry().commands)
            if (command.info.nameSpace.empty() && IsNamed(command, typed)) return &command;
        for (Command& command : GetRegistry().commands)
            if (IsNamed(command, typed)) matches.push_back(&command);
    }
    if (matches.empty()) {
        engine::Log::Error("Unknown command \"" + typed + "\"", LOG_TAG);
        return nullptr;
    }
    // Two namespaces may share a name, and within one namespace an alias may equal another
    // command's name or alias. The full names are listed so that the user can type one of them.
    if (matches.size() > 1) {
        std::string names;
        for (const Command* match : matches) names += " \"" + FullName(match->info) + "\"";
        engine::Log::Error("Command \"" + typed + "\" is ambiguous; use one of" + names, LOG_TAG);
        return nullptr;
    }
    return matches.front();
}

// The int a typed argument stands for; nullopt, with the reason logged, when it is not a whole
// number an int holds.
std::optional<int> ParseInt(const Command& command, const std::string& text) {
    int value = 0;
    // from_chars skips no leading blanks and accepts a minus sign but no plus sign: "-5" is read,
    // "+5" is refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        engine::Log::Error("Command \"" + FullName(command.info) + "\" takes int from " +
                               std::to_string(std::numeric_limits<int>::min()) + " to " +
                               std::to_string(std::numeric_limits<int>::max()) + ", not " + text,
                           LOG_TAG);
        return std::nullopt;
    }
    // Parsing stops at the first character that doesn't fit, so "12abc" yields 12 with `end` at
    // the "a"; comparing `end` with the end of the text refuses it.
    if (ec != std::errc() || end != text.data() + text.size()) {
        engine::Log::Error("Command \"" + FullName(command.info) + "\" takes int, not \"" + text + "\"", LOG_TAG);
        return std::nullopt;
    }
    return value;
}

// Whether an int argument is within its command's bounds and index range; logs why not.
bool InRange(const Command& command, int value) {
    if (command.bounds && (value < command.bounds->min || value > command.bounds->max)) {
        engine::Log::Error("Command \"" + FullName(command.info) + "\" takes a number from " +
                               std::to_string(command.bounds->min) + " to " + std::to_string(command.bounds->max) +
                               ", not " + std::to_string(value),
                           LOG_TAG);
        return false;
    }
    if (!command.range) return true;
    // Asked anew on each run, so the limit follows a list that grows. A missing count function is
    // treated as zero and refuses every index.
    const int count = command.range->count ? command.range->count() : 0;
    const int first = command.range->first;
    if (count <= 0) {
        engine::Log::Error("Command \"" + FullName(command.info) + "\" has nothing to choose from yet", LOG_TAG);
        return false;
    }
    // With first 1 and count 3 the values 1 to 3 pass: 3 - 1 = 2 is below 3, while 4 - 1 = 3 is
    // not.
    if (value < first || value - first >= count) {
        engine::Log::Error("Command \"" + FullName(command.info) + "\" takes an index from " + std::to_string(first) +
                               " to " + std::to_string(first + count - 1) + ", not " + std::to_string(value),
                           LOG_TAG);
        return false;
    }
    return true;
}

}  // namespace

void DebugConsole::Awake() {
    // The window shows the log from start-up on; headless there is no window to show it.
    const engine::RenderSystem* render = GetWorld().FindExtension<engine::RenderSystem>();
    // A null history is also the later sign, in CreateWindowObjects, that no console window is to
    // be made.
    if (render && render->IsAttached()) history = std::make_shared<LogHistory>();
}

// With a resource manager, Init waits its turn in the loading queue; without one it runs at once.
// The queued step holds a plain `this`, so the component must still exist when the step runs.
void DebugConsole::Start() {
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([this] { Init(); }, LOADING_STEP);
    else
        Init();
}

void DebugConsole::Init() {
    // Restarting now would cut a running scene load short: the restart waits for it (Update).
    AddCommand("reset", "Resets the scene", [this] { resetPending = true; });
    // The registry can outlive this component, so the command holds a handle and tests it before
    // asking for the world. A component that is gone gives the same warning as a toggle that found
    // no UI.
    engine::Handle<DebugConsole> self(this);
    AddCommand(
        "toggleui", "Toggles UI visibility",
        [self] {
            if (!self || !UiManagerBase::ToggleEveryUi(self->GetWorld()))
                engine::Log::Warning("There is no UI manager whose UI could be toggled", LOG_TAG);
        },
        "ui");
    // Both texts are built when the command runs, so commands registered after this one are listed
    // too.
    AddCommand("help", "Lists the commands and the key shortcuts",
               [] { engine::Log::Info(GetHelpString() + "\n" + DebugShortcuts::GetHelpString(), LOG_TAG); });
    AddCommand(
        "open", "Opens the console window", [] { SetVisible(true); }, "console");
    AddCommand(
        "close", "Closes the console window", [] { SetVisible(false); }, "console");
    // The settings menu's hidden button opens the console; one already open is left as it is.
    if (MessageManager::instance)
        MessageManager::instance->Listen("ShowLogConsole", [] {
            if (!IsVisible()) SetVisible(true);
            return true;
        });
    CreateWindowObjects();
}

// Both objects are marked to survive scene loads, so this needs to run only once per world.
void DebugConsole::CreateWindowObjects() {
    engine::World& world = GetWorld();
    // The overlays' shortcuts work headless too (QA scripts); only the console window needs a window.
    engine::SceneObject& overlays = world.CreateObject(DebugOverlays::OBJECT_NAME);
    overlays.AddComponent<DebugOverlays>();
    world.DontDestroyOnLoad(overlays);
    if (!history) return;
    engine::SceneObject& console = world.CreateObject(ConsoleWindow::OBJECT_NAME);
    console.AddComponent<ConsoleWindow>(history);
    world.DontDestroyOnLoad(console);
}

void DebugConsole::Update() {
    // In a window the console window takes this key before the game sees it; this serves scripted input.
    if (GetWorld().GetInput().GetKeyDown(TOGGLE_KEY)) SetVisible(!IsVisible());
    SceneTransitionManager* transitions = SceneTransitionManager::instance;
    // The request stays pending while any of these conditions holds, so a "reset" typed in another
    // scene or during a transition takes effect on the first Update that finds the game scene
    // settled. Several requests before then cause one restart.
    if (!resetPending || !transitions || transitions->IsTransitioning() ||
        transitions->GetCurrentScene() != SceneTransitionManager::Scene::GAME)
        return;
    // Cleared before the call, so a request made while the restart runs would be kept for a later
    // Update.
    resetPending = false;
    transitions->RestartGameScene();
}

// Which overload a lambda reaches depends on what it can be called with, and the parameter's type
// then selects the variant's alternative. The last string must name the same arguments, as help
// and error messages print it.
void DebugConsole::AddCommand(const std::string& command, const std::string& description, NoArgument method,
                              const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "");
}
void DebugConsole::AddCommand(const std::string& command, const std::string& description, IntArgument method,
                              const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "int");
}
void DebugConsole::AddCommand(const std::string& command, const std::string& description, IntArgument method,
                              IndexRange range, const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "int", std::move(range));
}
void DebugConsole::AddCommand(const std::string& command, const std::string& description, IntArgument method,
                              IntRange range, const std::string& nameSpace) {
    // The nullopt fills the index range's place, so only the fixed bounds are checked.
    Add(command, description, std::move(method), nameSpace, "int", std::nullopt, range);
}
void DebugConsole::AddCommand(const std::string& command, const std::string& description, StringArgument method,
                              const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "string");
}
void DebugConsole::AddCommand(const std::string& command, const std::string& description, TwoStringArguments method,
                              const std::string& nameSpace) {
    Add(command, description, std::move(method), nameSpace, "string string");
}

// `command` must be the registered name, not another alias, and the command has to be added first.
void DebugConsole::AddAlias(const std::string& alias, const std::string& command, const std::string& nameSpace) {
    for (Command& existing : GetRegistry().commands) {
        if (existing.info.name != command || existing.info.nameSpace != nameSpace) continue;
        // Add keeps aliases when a command is registered again, so without this test repeating the
        // same set-up would list an alias twice.
        if (alias != command && !IsNamed(existing, alias)) existing.info.aliases.push_back(alias);
        return;
    }
    engine::Log::Error("Alias \"" + alias + "\" not added: there is no command \"" +
                           (nameSpace.empty() ? command : nameSpace + "." + command) + "\"",
                       LOG_TAG);
}

// Returns copies in registration order, without the callables; later registrations don't change
// them.
std::vector<DebugConsole::CommandInfo> DebugConsole::Commands() {
    std::vector<CommandInfo> out;
    for (const Command& command : GetRegistry().commands) out.push_back(command.info);
    return out;
}

// A command "level" in "progression" with an alias "lvl" gives "progression.level, lvl <int>:
// description". Aliases appear without the namespace, and the last line has no line break after
// it.
std::string DebugConsole::GetHelpString() {
    std::string help;
    for (const Command& command : GetRegistry().commands) {
        if (!help.empty()) help += "\n";
        help += FullName(command.info);
        for (const std::string& alias : command.info.aliases) help += ", " + alias;
        if (!command.info.arguments.empty()) help += " <" + command.info.arguments + ">";
        if (!command.info.description.empty()) help += ": " + command.info.description;
    }
    return help;
}

bool DebugConsole::IsVisible() {
    return GetRegistry().visible;
}
// Stores the flag and nothing else. It lives beside the commands, but Clear leaves it as it is.
void DebugConsole::SetVisible(bool visible) {
    GetRegistry().visible = visible;
}
void DebugConsole::Clear() {
    GetRegistry().commands.clear();
}

// Words are split at whitespace with no quoting, so a string argument can't contain a space: "a b"
// in quotes counts as two arguments.
bool DebugConsole::Execute(const std::string& line) {
    std::istringstream words(line);
    std::string typed;
    words >> typed;
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    // A blank line returns false without logging anything.
    if (typed.empty()) return false;
    // Echoed before the lookup, so any error below appears in the log under the line that caused
    // it.
    engine::Log::Info("> " + line, LOG_TAG);

    Command* found = FindCommand(typed);
    if (!found) return false;
    // A copy: the command may register commands and so move the registry's storage.
    const Command command = *found;
    auto wrongArguments = [&] {
        engine::Log::Error("Command \"" + FullName(command.info) + "\" takes " +
                               (command.info.arguments.empty() ? std::string("no arguments") : command.info.arguments),
                           LOG_TAG);
        return false;
    };
    // Index counting runs inside this block as well, so an exception from a count function is
    // reported like one from the command. Only types derived from std::exception are caught.
    try {
        // In each branch the number of arguments is checked first. An empty function is skipped,
        // since calling it would throw, and the line still counts as run.
        if (auto* none = std::get_if<NoArgument>(&command.method)) {
            if (!arguments.empty()) return wrongArguments();
            if (*none) (*none)();
        } else if (auto* withInt = std::get_if<IntArgument>(&command.method)) {
            if (arguments.size() != 1) return wrongArguments();
            const std::optional<int> value = ParseInt(command, arguments[0]);
            // ParseInt and InRange have already logged their reason, so nothing is added here.
            if (!value || !InRange(command, *value)) return false;
            if (*withInt) (*withInt)(*value);
        } else if (auto* withString = std::get_if<StringArgument>(&command.method)) {
            if (arguments.size() != 1) return wrongArguments();
            if (*withString) (*withString)(arguments[0]);
        } else if (auto* withTwo = std::get_if<TwoStringArguments>(&command.method)) {
            if (arguments.size() != 2) return wrongArguments();
            if (*withTwo) (*withTwo)(arguments[0], arguments[1]);
        }
    } catch (const std::exception& e) {
        engine::Log::Exception("Command \"" + FullName(command.info) + "\" failed: " + e.what(), LOG_TAG);
        return false;
    }
    // True means the line fitted a command and no std::exception came out of it, not that the
    // command achieved anything.
    return true;
}

}  // namespace blockfall
