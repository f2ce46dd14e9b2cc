/*
 * Picks a free numbered file, writes the screen to it at the end of the frame and waits across
 * frames until the file is there. Capture does the immediate part, the folder and the name, and
 * hands the path to CaptureRoutine, which calls either the replacement writer or
 * CaptureWithRenderer. Each exit of the routine sets the outcome fields first and clears
 * `capturing` last, so code that polls IsCapturing can read the result as soon as it turns false.
 */
#include "src/services/social/ScreenshotManager.h"

#include <system_error>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/World.h"
#include "src/core/Singleton.h"
#if BLOCKFALL_DEVTOOLS
#include "src/devtools/DebugShortcuts.h"
#endif

namespace blockfall {
namespace {

constexpr const char* LOG_CONTEXT = "ScreenshotManager";

std::filesystem::path ScreenshotFile(const std::filesystem::path& folder, int number) {
    return folder / ("Screenshot-" + std::to_string(number) + ".png");
}

// A lookup that fails counts as absent, because the error_code overload returns false instead of
// throwing.
bool Exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

}  // namespace

ScreenshotManager::~ScreenshotManager() { Singleton::ClearInstance(this); }

void ScreenshotManager::Awake() { Singleton::SetInstance(this); }

void ScreenshotManager::Start() {
#if BLOCKFALL_DEVTOOLS
    // The shortcut outlives any one manager, so it reaches whichever is the instance when pressed.
    static bool shortcutAdded = false;
    if (!shortcutAdded) {
        shortcutAdded = true;
        DebugShortcuts::Add(engine::Key::P, "Take screenshot", [] {
            if (instance) instance->Capture();
        });
    }
#endif
}

std::filesystem::path ScreenshotManager::GetScreenshotsDirectory() {
    return engine::Paths::Current().persistentData / SCREENSHOTS_FOLDER;
}

std::string ScreenshotManager::GetNextScreenshotName(const std::filesystem::path& folder) {
    // With 1 to 14 taken, 1 and 11 exist and 21 is free, so the second search starts at 21 - 9 =
    // 12 and ends at 15. It ends at firstFree at the latest. A gap before the last taken probe,
    // such as a deleted 5, is not refilled.
    int firstFree = 1;
    while (Exists(ScreenshotFile(folder, firstFree))) firstFree += NAME_BLOCK_SIZE;
    int number = firstFree == 1 ? 1 : firstFree - (NAME_BLOCK_SIZE - 1);
    while (Exists(ScreenshotFile(folder, number))) ++number;
    return ScreenshotFile(folder, number).filename().string();
}

void ScreenshotManager::Capture() {
    if (capturing) {
        engine::Log::Warning("A screenshot is already being taken", LOG_CONTEXT);
        return;
    }
    const std::filesystem::path folder = GetScreenshotsDirectory();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        engine::Log::Error("Could not create " + folder.string() + ": " + ec.message(), LOG_CONTEXT);
        // `capturing` is still false here, so a caller waiting for the capture goes on at once and
        // learns of the failure from this flag.
        lastCaptureFailed = true;
        return;
    }
    const std::filesystem::path file = folder / GetNextScreenshotName(folder);
    // CaptureRoutine takes the file's presence as the sign that it was written, so nothing may
    // stand at this path beforehand.
    std::filesystem::remove(file, ec);
    capturing = true;
    StartRoutine(CaptureRoutine(file));
}

engine::Routine ScreenshotManager::CaptureRoutine(std::filesystem::path file) {
    const engine::Time& time = GetWorld().GetTime();
    // Real time, counted from before the first wait, so the end-of-frame wait is part of the
    // limit.
    const double giveUpTime = time.realtimeSinceStartup + CAPTURE_TIMEOUT;
    co_await engine::EndOfFrame{};
    if (captureScreen ? !captureScreen(file) : !CaptureWithRenderer(file)) {
        engine::Log::Error("The screen could not be captured to " + file.string(), LOG_CONTEXT);
        lastCaptureFailed = true;
        capturing = false;
        co_return;
    }
    // The file may be written later than asked; one that never appears must not block later captures.
    while (!Exists(file)) {
        // Checked only after the file was found missing, so a file that appears right at the
        // deadline still counts.
        if (time.realtimeSinceStartup >= giveUpTime) {
            engine::Log::Error("Screenshot " + file.string() + " was not written; giving up", LOG_CONTEXT);
            lastCaptureFailed = true;
            capturing = false;
            co_return;
        }
        co_await engine::EndOfFrame{};
    }
    // A file can exist before its last bytes are written, hence the pause before its path is
    // published.
    co_await engine::WaitRealSeconds{SETTLE_DELAY};
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    currentScreenshotPath = (ec ? file : full).string();
    lastCaptureFailed = false;
    capturing = false;
}

bool ScreenshotManager::CaptureWithRenderer(const std::filesystem::path& file) {
    engine::RenderSystem* renderer = GetWorld().FindExtension<engine::RenderSystem>();
    if (!renderer || !renderer->IsAttached()) {
        engine::Log::Warning("No renderer: nothing to capture", LOG_CONTEXT);
        return false;
    }
    // A headless run renders only on demand, so this frame is drawn now.
    if (!renderer->IsEnabled()) renderer->RenderFrame();
    return renderer->SaveScreenshot(file);
}

}  // namespace blockfall
