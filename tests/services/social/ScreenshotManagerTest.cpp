// Screenshots: file naming, the capture's life, a capture whose file never appears, and a real
// frame written by the offscreen renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"
#include "src/services/social/ScreenshotManager.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;

namespace {

// Takes ScreenshotManager through captures frame by frame: Capture() marks one as running, the
// capture function is asked for the file, and the capture ends when the file has settled, has not
// come in time or was refused. SetCaptureFunction lets a test decide whether the file appears; the
// last two tests leave it unset and use the manager's own capture. Pictures go to a Screenshots
// folder below the fixture's data folder.
constexpr float FRAME = 1.0f / 60.0f;

// An output stream creates no folders, so the parent folder has to exist already.
void Touch(const std::filesystem::path& file) { std::ofstream(file) << "png"; }

class ScreenshotManagerTest : public ::testing::Test {
protected:
    ScreenshotManagerTest() {
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
        screenshots = world.CreateObject("Managers").AddComponent<ScreenshotManager>();
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(FRAME);
    }
    std::filesystem::path Folder() const { return folder.Root() / "Screenshots"; }

    // Declared before the world, so the folder is ready before the component is added and is
    // released after the world is destroyed. The world owns the component; the pointer below only
    // refers to it.
    savetest::DataFolder folder;
    engine::World world;
    ScreenshotManager* screenshots = nullptr;
};

TEST_F(ScreenshotManagerTest, TheNextNameFillsTheFirstGap) {
    struct Case {
        std::set<int> present;
        int next;
    };
    // The results fit probes at 1, 11, 21 and so on. With 1 to 15 present, 21 is the first free
    // probe, so 11 to 20 are searched and 16 is found. With 1 and 11 the same ten are searched,
    // giving 12 although 2 is free.
    const Case cases[] = {
        {{}, 1},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11},
        {{2, 3}, 1},
        {{1, 3}, 2},
        {{1, 11}, 12},  // only the ten numbers before the first free probe are searched
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, 22},
    };
    for (const Case& c : cases) {
        // Empties the folder, or files of the previous case would count as taken.
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        for (int n : c.present) Touch(Folder() / ("Screenshot-" + std::to_string(n) + ".png"));
        EXPECT_EQ(ScreenshotManager::GetNextScreenshotName(Folder()), "Screenshot-" + std::to_string(c.next) + ".png")
            << c.present.size() << " present";
    }
}

TEST_F(ScreenshotManagerTest, ACaptureEndsAMomentAfterItsFileAppears) {
    std::vector<std::filesystem::path> asked;
    screenshots->SetCaptureFunction([&](const std::filesystem::path& file) {
        asked.push_back(file);
        Touch(file);
        return true;
    });
    screenshots->Capture();
    EXPECT_TRUE(screenshots->IsCapturing());
    screenshots->Capture();  // ignored while one runs
    RunFrames(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Folder() / "Screenshot-1.png");
    RunFrames(12);  // 0.2 s
    EXPECT_TRUE(screenshots->IsCapturing()) << "the file settles for 0.3 s";
    EXPECT_TRUE(screenshots->GetLastScreenshotPath().empty());
    // Now 23 frames have run, about 0.38 s, which is past the settling time. The path is filled in
    // only when the capture ends.
    RunFrames(10);
    EXPECT_FALSE(screenshots->IsCapturing());
    EXPECT_EQ(screenshots->GetLastScreenshotPath(), std::filesystem::absolute(Folder() / "Screenshot-1.png").string());

    screenshots->Capture();
    RunFrames(30);
    EXPECT_EQ(screenshots->GetLastScreenshotPath(), std::filesystem::absolute(Folder() / "Screenshot-2.png").string());
}

TEST_F(ScreenshotManagerTest, AFileThatNeverAppearsDoesNotBlockLaterCaptures) {
    bool writes = false;
    screenshots->SetCaptureFunction([&](const std::filesystem::path& file) {
        if (writes) Touch(file);
        return true;  // as if the engine would write it later
    });
    engine::LogCapture log;
    screenshots->Capture();
    // Stops ten frames short of the timeout, then goes ten beyond it. The margin keeps rounding in
    // the summed frame times from deciding the result.
    RunFrames(static_cast<int>(ScreenshotManager::CAPTURE_TIMEOUT / FRAME) - 10);
    EXPECT_TRUE(screenshots->IsCapturing());
    RunFrames(20);
    EXPECT_FALSE(screenshots->IsCapturing());
    EXPECT_TRUE(screenshots->DidLastCaptureFail());
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 1u);
    EXPECT_TRUE(screenshots->GetLastScreenshotPath().empty());

    writes = true;
    screenshots->Capture();
    RunFrames(30);
    EXPECT_FALSE(screenshots->IsCapturing());
    EXPECT_FALSE(screenshots->DidLastCaptureFail());
    // The timed-out capture left no file, so number 1 is still free.
    EXPECT_EQ(std::filesystem::path(screenshots->GetLastScreenshotPath()).filename(), "Screenshot-1.png");
}

TEST_F(ScreenshotManagerTest, WithoutARendererTheCaptureFailsAtOnce) {
    engine::LogCapture log;
    screenshots->Capture();
    // One frame is enough, since a refused capture does not wait for the timeout.
    RunFrames(1);
    EXPECT_FALSE(screenshots->IsCapturing());
    EXPECT_TRUE(screenshots->DidLastCaptureFail());
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Screenshot-1.png"));
}

TEST_F(ScreenshotManagerTest, TheOffscreenRendererWritesARealPng) {
    // Works on a copy of the current paths, so everything but the assets folder stays as the
    // fixture set it.
    engine::Paths paths = engine::Paths::Current();
    paths.assets = BLOCKFALL_SOURCE_ASSETS;
    engine::Paths::SetCurrent(paths);
    std::string error;
    std::unique_ptr<engine::Platform> platform =
        engine::Platform::Open(world, {.width = 64, .height = 96, .vsync = false, .offscreen = true}, error);
    if (!platform) GTEST_SKIP() << "no offscreen GL context: " << error;
    screenshots->Capture();
    RunFrames(30);
    ASSERT_FALSE(screenshots->IsCapturing());
    ASSERT_FALSE(screenshots->DidLastCaptureFail());
    const std::optional<std::string> png = engine::ReadFile(screenshots->GetLastScreenshotPath());
    ASSERT_TRUE(png);
    // These are the first four bytes of the PNG signature. The hex escape ends before P, which is
    // not a hex digit.
    EXPECT_EQ(png->substr(0, 4), "\x89PNG");
    platform.reset();
}

}  // namespace
