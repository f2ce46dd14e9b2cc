#pragma once
// Captures the screen into numbered PNG files in the persistent folder's "Screenshots" folder. A
// capture is done once its file exists and has settled for a moment; a capture whose file never
// appears is given up after a while, so later captures and shares still work.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace blockfall {

class ScreenshotManager : public engine::Component {
public:
    static constexpr const char* SCREENSHOTS_FOLDER = "Screenshots";
    static constexpr float SETTLE_DELAY = 0.3f;      // real seconds between the file appearing and the capture ending
    static constexpr float CAPTURE_TIMEOUT = 5.0f;   // real seconds before a capture whose file never appears is given up
    static constexpr int NAME_BLOCK_SIZE = 10;       // numbers are probed in steps of this size first
    // Writes the current frame to a file; false when it can't (no renderer, a write error).
    using CaptureFunction = std::function<bool(const std::filesystem::path& file)>;

    static inline ScreenshotManager* instance = nullptr;

    ~ScreenshotManager() override;

    // Captures the screen at the end of this frame into the next free "Screenshot-<n>.png"; ignored
    // while a capture runs.
    void Capture();
    bool IsCapturing() const { return capturing; }
    // The full path of the last finished capture; empty before the first.
    const std::string& GetLastScreenshotPath() const { return currentScreenshotPath; }
    // Whether the last capture was given up without a file.
    bool DidLastCaptureFail() const { return lastCaptureFailed; }
    // Replaces how a frame is written (the world's renderer by default).
    void SetCaptureFunction(CaptureFunction function) { captureScreen = std::move(function); }

    // The persistent data folder + "/Screenshots".
    static std::filesystem::path GetScreenshotsDirectory();
    // "Screenshot-<n>.png" with the lowest free n found by probing 1, 11, 21, … and then the ten
    // numbers before the first free one.
    static std::string GetNextScreenshotName(const std::filesystem::path& folder);

    bool capturing = false;
    std::string currentScreenshotPath;

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine CaptureRoutine(std::filesystem::path file);
    bool CaptureWithRenderer(const std::filesystem::path& file);

    CaptureFunction captureScreen;
    bool lastCaptureFailed = false;
};

}  // namespace blockfall
