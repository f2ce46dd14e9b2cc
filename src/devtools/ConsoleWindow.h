#pragma once
// The developer console's window, drawn with Dear ImGui over the game while DebugConsole is visible:
// the log (every line with its level's colour, a level and text filter, copy to the clipboard),
// the command line with its history (up and down keys), and the list of commands.
//
// Made only where the game draws (a window or an offscreen frame), never headless. While it has the
// keyboard or the mouse, SDL's events for them are kept from the game; releases always reach the
// game, so nothing stays held. The ` key opens and closes it, Escape closes it.
#include <memory>
#include <string>

#include "engine/render/RenderSystem.h"
#include "engine/scene/Component.h"
#include "src/devtools/CommandHistory.h"
#include "src/devtools/ImGuiRenderer.h"
#include "src/devtools/LogHistory.h"

union SDL_Event;
struct ImGuiContext;
struct ImGuiInputTextCallbackData;

namespace blockfall {

class ConsoleWindow : public engine::Component, public engine::RenderOverlay {
public:
    static constexpr const char* OBJECT_NAME = "Console";
    static constexpr float HEIGHT_FRACTION = 0.62f;  // of the screen, from the top
    static constexpr float FONT_PIXELS = 15.0f;      // at 960 points of window height
    static constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

    explicit ConsoleWindow(std::shared_ptr<LogHistory> history);
    ~ConsoleWindow() override;

    // True when the event is kept from the game; opens and closes the console on its keys.
    bool FilterEvent(const SDL_Event& event);
    // Runs a typed line: remembered in the history and executed.
    void Submit(const std::string& line);
    const CommandHistory& GetCommandHistory() const { return commands; }

    void DrawOverlay(int width, int height) override;
    void ReleaseGraphics() override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Shutdown();
    void DrawWindow();
    void DrawLog();
    void DrawCommandLine();
    void DrawCommandList();
    static int OnInputEvent(ImGuiInputTextCallbackData* data);

    std::shared_ptr<LogHistory> history;
    engine::RenderSystem* renderSystem = nullptr;
    ImGuiContext* context = nullptr;
    ImGuiRenderer renderer;
    bool sdlBackend = false;
    bool swallowToggleText = false;  // the text the toggle key types is not typed into the console
    bool focusInput = false;
    bool wasVisible = false;
    bool scrollToBottom = true;
    LogHistory::Filter filter;
    CommandHistory commands;
    std::string input;
};

}  // namespace blockfall
