#pragma once
// The running game: one world with both scenes, driven frame by frame headless or in a window.
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "engine/files/DataFolderLock.h"
#include "engine/files/Files.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/VideoRecorder.h"
#include "engine/scene/World.h"
#include "src/core/AppConfig.h"
#include "src/core/SystemClock.h"

namespace blockfall {

class Game {
public:
    static constexpr float HEADLESS_FRAME_DELTA = 1.0f / 60.0f;  // seconds per headless frame
    static constexpr const char* WINDOW_ICON_FILE = "blockfall.png";  // in the assets folder, also the desktop icon

    // Locks the data folder (and the settings folder outside it), sets the folders, loads the
    // configuration and loads the start-up scene. When another game holds a folder, or on a
    // configuration error, `error` is set and IsReady() is false.
    explicit Game(const CommandLine& options, std::ostream* traceOut = nullptr);
    ~Game();

    bool IsReady() const { return ready; }
    // Not ready because another running game holds the data or settings folder.
    bool IsFolderInUse() const { return folderInUse; }
    const std::string& Error() const { return error; }
    engine::World& GetWorld() { return *world; }
    engine::ScriptedInput& GetScriptedInput() { return scriptedInput; }

    void RunFrame(float deltaSeconds = HEADLESS_FRAME_DELTA);
    void RunFrames(int count);
    // Runs frames until `done` answers true or `maxFrames` ran; true when `done` was met.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    // Runs until --frames is reached (or forever without it) or the input asks to quit; with --bot,
    // the built-in player plays --levels levels and prints one JSON line per level to `out`.
    // However it stops, the saves waiting for the cloud are uploaded before it returns.
    int Run(std::ostream& out);
    bool HasWindow() const { return platform && !options.headless; }
    // The window was closed or a termination signal came: the loops stop at the next frame.
    bool StopRequested() const;
    engine::VideoRecorder* GetRecorder() { return recorder.get(); }  // null unless --record
    engine::Platform* GetPlatform() { return platform.get(); }  // null when nothing is drawn

private:
    bool LockFolders(const engine::Paths& paths);
    void InstallTrace();
    // The cut-outs of --safe-area, given to the UI as the screen's safe area.
    void ApplySafeArea();
    void RunPendingConsoleCommands();
    // Encodes the frame just drawn as often as the video's clock has passed since the last one.
    void RecordFrame();
    // The video frame falls due within the next `deltaSeconds`.
    bool RecordingDue(float deltaSeconds) const;
    void FinishRecording();
    int RunUntilStopped(std::ostream& out);

    // First: released last, after the world has written its last save.
    std::unique_ptr<engine::DataFolderLock> dataFolderLock;
    std::unique_ptr<engine::DataFolderLock> configFolderLock;
    CommandLine options;
    std::ostream* traceOut;
    std::unique_ptr<ManualClock> wallClock;  // --now: the wall clock starts there and moves with the frames
    engine::ScriptedInput scriptedInput;  // before the world: whatever the world reads at its end is still there
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::Platform> platform;  // after the world: closed before it
    std::unique_ptr<engine::VideoRecorder> recorder;  // holds its own copies of the frames
    bool recordingFinished = false;
    double recordClock = 0.0;  // seconds of frames run since the recording started
    std::vector<uint8_t> recordedFrame;
    AppConfig config;
    bool ready = false;
    bool folderInUse = false;
    std::string error;
};

}  // namespace blockfall
