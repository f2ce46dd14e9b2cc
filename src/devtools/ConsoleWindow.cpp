/*
 * Draws the debug console over the game with Dear ImGui and decides which SDL events the game may
 * still see. Awake creates the ImGui context and registers the window as an overlay and as the
 * input's event filter; Shutdown undoes this, and a null context marks the window as off.
 * FilterEvent feeds ImGui between frames, and DrawOverlay builds one ImGui frame from the log, the
 * command line and the command list. Whether the console shows is held in DebugConsole, so the
 * keys, the close button and a failed set-up all change it there.
 */
#include "src/devtools/ConsoleWindow.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/Window.h"
#include "engine/scene/World.h"
#include "src/devtools/DebugConsole.h"
#include "src/devtools/DebugShortcuts.h"

namespace blockfall {
namespace {

constexpr const char* LOG_TAG = "Console";

ImVec4 LevelColor(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Info:
            return ImVec4(0.85f, 0.85f, 0.85f, 1.0f);
        case engine::LogLevel::Warning:
            return ImVec4(1.0f, 0.82f, 0.3f, 1.0f);
        case engine::LogLevel::Error:
            return ImVec4(1.0f, 0.4f, 0.4f, 1.0f);
        case engine::LogLevel::Exception:
            return ImVec4(1.0f, 0.45f, 0.85f, 1.0f);
    }
    return ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
}

engine::SdlInput* SdlInputOf(engine::World& world) {
    return dynamic_cast<engine::SdlInput*>(world.GetInput().GetSource());
}

// Releases are left out, so FilterEvent passes them on: a button pressed over the game and let go
// over the console still ends its press.
bool IsPointerEvent(Uint32 type) {
    return type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEMOTION || type == SDL_MOUSEWHEEL || type == SDL_FINGERDOWN ||
           type == SDL_FINGERMOTION;
}

}  // namespace

ConsoleWindow::ConsoleWindow(std::shared_ptr<LogHistory> logHistory) : history(std::move(logHistory)) {}

// If OnDestroy has already run, the null context makes this second call return before it touches
// the world.
ConsoleWindow::~ConsoleWindow() {
    Shutdown();
}

void ConsoleWindow::Awake() {
    renderSystem = GetWorld().FindExtension<engine::RenderSystem>();
    if (!renderSystem || !renderSystem->GetWindow()) {
        engine::Log::Warning("The console window needs a window to draw in", LOG_TAG);
        return;
    }
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written next to the game
    io.LogFilename = nullptr;
    // Text scales with the window: FONT_PIXELS at a height of 960, twice that at 1920, and half of
    // it at 480 or below.
    const float height = std::max(renderSystem->GetWindow()->GetSize().y, 480.0f);
    const float fontPixels = FONT_PIXELS * height / 960.0f;
    std::error_code ignored;
    // ImGui asserts on a font file it cannot open, so its existence is checked first; the error
    // code keeps that check from throwing.
    if (!std::filesystem::exists(FONT_FILE, ignored) || !io.Fonts->AddFontFromFileTTF(FONT_FILE, fontPixels)) {
        ImFontConfig config;
        config.SizePixels = fontPixels;
        io.Fonts->AddFontDefault(&config);
    }
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 0.9f;
    sdlBackend = ImGui_ImplSDL2_InitForOpenGL(renderSystem->GetWindow()->GetSdlWindow(), nullptr);
    renderSystem->AddOverlay(this);
    if (engine::SdlInput* sdl = SdlInputOf(GetWorld()))
        sdl->SetEventFilter([this](const SDL_Event& event) { return FilterEvent(event); });
}

void ConsoleWindow::OnDestroy() {
    Shutdown();
}

void ConsoleWindow::Shutdown() {
    if (!context) return;
    // The platform may have closed first: then the input source and the GL objects are gone already.
    if (engine::SdlInput* sdl = SdlInputOf(GetWorld())) sdl->SetEventFilter(nullptr);
    // Looked up afresh, because the stored renderSystem pointer may no longer be valid at this
    // point.
    if (engine::RenderSystem* render = GetWorld().FindExtension<engine::RenderSystem>()) render->RemoveOverlay(this);
    ImGui::SetCurrentContext(context);
    // The backend must shut down while its context still exists and is the current one.
    if (sdlBackend) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
    context = nullptr;
    sdlBackend = false;
}

bool ConsoleWindow::FilterEvent(const SDL_Event& event) {
    if (!context) return false;
    ImGui::SetCurrentContext(context);
    const bool visible = DebugConsole::IsVisible();
    // Key repeats are skipped here so that holding the key toggles the console once.
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_BACKQUOTE || (visible && key == SDLK_ESCAPE)) {
            // Backquote opens a hidden console; with a visible one either key gives false and
            // closes it.
            DebugConsole::SetVisible(!visible && key == SDLK_BACKQUOTE);
            // SDL reports the typed character as a separate text event after the key press; the
            // flag drops that backquote so it does not land in the command line.
            swallowToggleText = key == SDLK_BACKQUOTE;
            return true;
        }
    }
    if (event.type == SDL_TEXTINPUT && swallowToggleText) {
        swallowToggleText = false;
        if (std::string(event.text.text) == "`") return true;
    }
    if (!visible) {
        // Key states stay current for when it opens; typed text and wheel turns are not queued up.
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) ImGui_ImplSDL2_ProcessEvent(&event);
        return false;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    // The want flags were worked out in the last ImGui frame, so an event is judged by what the
    // console last showed.
    const ImGuiIO& io = ImGui::GetIO();
    if (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING)
        return io.WantCaptureKeyboard || io.WantTextInput;
    if (IsPointerEvent(event.type)) return io.WantCaptureMouse;
    return false;  // releases, window and application events
}

void ConsoleWindow::Submit(const std::string& line) {
    commands.Add(line);
    scrollToBottom = true;
    DebugConsole::Execute(line);
}

void ConsoleWindow::ReleaseGraphics() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    renderer.Release();
}

void ConsoleWindow::DrawOverlay(int width, int height) {
    const bool visible = DebugConsole::IsVisible();
    // Must run before the early return: wasVisible has to follow hidden frames too, or a second
    // opening would not set the focus.
    if (visible && !wasVisible) focusInput = scrollToBottom = true;
    wasVisible = visible;
    if (!context || !visible) return;
    ImGui::SetCurrentContext(context);
    if (!renderer.IsSetUp() && !renderer.Setup()) {
        engine::Log::Error("The console window could not set up its drawing; closing it", LOG_TAG);
        // Closing the console keeps the set-up from failing, and logging, again in the next frame;
        // opening it tries once more.
        DebugConsole::SetVisible(false);
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (sdlBackend) ImGui_ImplSDL2_NewFrame();
    // The frame drawn into may differ from the window's drawable size (offscreen frames).
    if (io.DisplaySize.x <= 0.0f || io.DisplaySize.y <= 0.0f) {
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    } else {
        io.DisplayFramebufferScale =
            ImVec2(static_cast<float>(width) / io.DisplaySize.x, static_cast<float>(height) / io.DisplaySize.y);
    }
    if (io.DeltaTime <= 0.0f) io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    DrawWindow();
    ImGui::Render();
    renderer.Render(*ImGui::GetDrawData(), width, height);
}

void ConsoleWindow::DrawWindow() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y * HEIGHT_FRACTION), ImGuiCond_Always);
    bool open = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("Console", &open, flags)) {
        DrawLog();
        DrawCommandLine();
        DrawCommandList();
    }
    ImGui::End();
    if (!open) DebugConsole::SetVisible(false);
}

void ConsoleWindow::DrawLog() {
    const LogHistory::Counts counts = history ? history->CountByLevel() : LogHistory::Counts{};
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10.0f);
    ImGui::InputTextWithHint("##filter", "filter", &filter.text);
    ImGui::SameLine();
    ImGui::Checkbox(("Info " + std::to_string(counts.info)).c_str(), &filter.info);
    ImGui::SameLine();
    ImGui::Checkbox(("Warn " + std::to_string(counts.warning)).c_str(), &filter.warning);
    ImGui::SameLine();
    ImGui::Checkbox(("Error " + std::to_string(counts.error)).c_str(), &filter.error);
    // Taken after the filter widgets, so a change applies in the same frame. The list is a
    // separate copy: Clear empties the history, but these lines are still drawn until the next
    // frame.
    const std::vector<LogHistory::Line> lines = history ? history->Lines(filter) : std::vector<LogHistory::Line>{};
    if (ImGui::Button("Copy")) ImGui::SetClipboardText(LogHistory::FormatAll(lines).c_str());
    ImGui::SameLine();
    if (ImGui::Button("Clear") && history) history->Clear();
    ImGui::SameLine();
    ImGui::TextDisabled("%d shown", static_cast<int>(lines.size()));

    // Leaves room under the log for two rows, the command line and the header of the command list;
    // a negative child height is measured from the bottom of the window.
    const float footer = ImGui::GetFrameHeightWithSpacing() * 2.0f + ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("log", ImVec2(0.0f, -footer), true, ImGuiWindowFlags_HorizontalScrollbar);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(lines.size()));
    // Only the rows the clipper asks for are formatted and drawn, which keeps a long log cheap.
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const LogHistory::Line& line = lines[static_cast<size_t>(i)];
            ImGui::PushStyleColor(ImGuiCol_Text, LevelColor(line.level));
            ImGui::TextUnformatted(LogHistory::Format(line).c_str());
            ImGui::PopStyleColor();
        }
    // Follows new lines while scrolled to the end.
    if (scrollToBottom || ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    scrollToBottom = false;
    ImGui::EndChild();
}

void ConsoleWindow::DrawCommandLine() {
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory;
    ImGui::SetNextItemWidth(-1.0f);
    if (focusInput) {
        // Applies to the next widget, so it has to stand before the input field.
        ImGui::SetKeyboardFocusHere();
        focusInput = false;
    }
    if (ImGui::InputTextWithHint("##command", "command (help lists them)", &input, flags, &OnInputEvent, this)) {
        const std::string line = input;
        // Enter has ended the editing, so ImGui no longer holds its own copy of the text and the
        // cleared string stays empty.
        input.clear();
        Submit(line);
        focusInput = true;  // Enter leaves the field; keep typing
    }
}

int ConsoleWindow::OnInputEvent(ImGuiInputTextCallbackData* data) {
    auto* self = static_cast<ConsoleWindow*>(data->UserData);
    if (data->EventFlag != ImGuiInputTextFlags_CallbackHistory) return 0;
    const std::string line = data->EventKey == ImGuiKey_UpArrow ? self->commands.Previous() : self->commands.Next();
    // While the field is active ImGui owns the text, so the line is replaced in its buffer; a
    // change to input would be overwritten.
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, line.c_str());
    return 0;
}

void ConsoleWindow::DrawCommandList() {
    const std::vector<DebugConsole::CommandInfo> list = DebugConsole::Commands();
    // The label is also the widget's ID, so a changed command count makes a new header that starts
    // closed.
    if (!ImGui::CollapsingHeader(("Commands (" + std::to_string(list.size()) + ") and shortcuts").c_str())) return;
    ImGui::BeginChild("commands", ImVec2(0.0f, 0.0f), false);
    if (ImGui::BeginTable("commandTable", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        for (const DebugConsole::CommandInfo& info : list) {
            std::string name = info.nameSpace.empty() ? info.name : info.nameSpace + "." + info.name;
            for (const std::string& alias : info.aliases) name += ", " + alias;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // Choosing a command writes its name on the command line.
            if (ImGui::Selectable(name.c_str(), false, ImGuiSelectableFlags_SpanAllColumns)) {
                // Rebuilt without the aliases shown in the list. The trailing space lets arguments
                // be typed straight on.
                input = (info.nameSpace.empty() ? info.name : info.nameSpace + "." + info.name) +
                        (info.arguments.empty() ? "" : " ");
                focusInput = true;
            }
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(info.arguments.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(info.description.c_str());
        }
        // Unlike EndChild, EndTable may be called only after its Begin returned true.
        ImGui::EndTable();
    }
    ImGui::TextUnformatted(DebugShortcuts::GetHelpString().c_str());
    ImGui::EndChild();
}

}  // namespace blockfall
