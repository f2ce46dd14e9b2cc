// The connectivity overlay with real HTTP probes against loopback servers: a build that requires a
// connection blocks the first level behind the overlay while no probe is answered, and lets go
// within about a second of a server answering, whatever the status it answers with.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "src/core/App.h"
#include "src/services/platform/NoInternetOverlay.h"
#include "tests/TestSupport.h"
#include "tests/ui/GameUiFixture.h"
#include "tools/configserver/ConfigServer.h"

namespace {

using namespace blockfall;
using blockfall::tools::ConfigServer;

// The probe address of a server: /configs answers 404 from an empty folder, an HTTP answer all the same.
std::string ProbeUrl(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/configs";
}

class NoInternetOverlayTest : public menustest::GameUiFixture {
protected:
    testsupport::TempDir root;  // nothing to serve

    // A loopback port nobody listens on (a server bound it a moment ago and let it go).
    int ClosedPort() {
        ConfigServer probe(root.Path());
        EXPECT_TRUE(probe.Start());
        return probe.GetPort();
    }
    std::unique_ptr<ConfigServer> Serve(int port = 0) {
        auto server = std::make_unique<ConfigServer>(root.Path());
        EXPECT_TRUE(server->Start(port));
        return server;
    }

    void StartRequiringAConnection(std::vector<std::string> urls, bool required = true) {
        beforeFirstFrame = [urls, required] {
            App::currentConfig.targetStore = required ? Store::GOOGLE_PLAY : Store::UNDEFINED;
            App::currentConfig.requireInternetConnection = true;
            App::currentConfig.connectivityProbeUrls = urls;
        };
        ASSERT_NO_FATAL_FAILURE(StartGame());
        ASSERT_NE(NoInternetOverlay::instance, nullptr);
    }
    bool RunUntilPasses(int passes, float seconds) {
        return game->RunUntil([passes] { return NoInternetOverlay::instance->GetCompletedPassCount() >= passes; },
                              static_cast<int>(seconds * 60.0f));
    }
    static engine::CanvasGroup& Overlay() {
        return *NoInternetOverlay::instance->GetSceneObject()
                    .Find(NoInternetOverlay::ELEMENTS_PATH)
                    ->GetComponent<engine::CanvasGroup>();
    }
    // A server answered: the overlay lets go within about a second of frame-loop time, and the level
    // starts. The frames are paced at about real time here, so that the answer, which takes wall
    // time, is not outrun by frames that cost next to nothing.
    void ExpectTheOverlayLiftsAndALevelStarts() {
        const float since = RealNow();
        bool lifted = false;
        for (int frame = 0; frame < 60 * 3 && !lifted; ++frame) {
            game->RunFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 / 60));
            lifted = !NoInternetOverlay::instance->IsBlocking() && Overlay().alpha == 0.0f;
        }
        ASSERT_TRUE(lifted);
        EXPECT_LT(RealNow() - since, 1.5f) << "the overlay fades out within about a second";
        EXPECT_TRUE(NoInternetOverlay::instance->IsConnected());
        EXPECT_TRUE(NoInternetOverlay::instance->CanStartGame());
        TouchLevel();
        EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
    }
    void ExpectBlocked() {
        EXPECT_FALSE(NoInternetOverlay::instance->IsConnected());
        EXPECT_TRUE(NoInternetOverlay::instance->IsBlocking());
        RunSeconds(0.5f);
        EXPECT_FLOAT_EQ(Overlay().alpha, 1.0f);
        EXPECT_FALSE(NoInternetOverlay::instance->CanStartGame());
        TouchLevel();
        EXPECT_EQ(LevelState(), GameManager::State::READY_TO_PLAY) << "no level starts behind the overlay";
    }
};

TEST_F(NoInternetOverlayTest, WithoutAConnectionTheFirstLevelWaitsBehindTheOverlayUntilAServerAnswers) {
    const int port = ClosedPort();
    ASSERT_NO_FATAL_FAILURE(StartRequiringAConnection({ProbeUrl(port), ProbeUrl(port), ProbeUrl(port)}));
    ASSERT_TRUE(RunUntilPasses(1, 4.0f));
    ASSERT_NO_FATAL_FAILURE(ExpectBlocked());

    const std::unique_ptr<ConfigServer> server = Serve(port);  // it answers the probes with 404
    ASSERT_NO_FATAL_FAILURE(ExpectTheOverlayLiftsAndALevelStarts());
    EXPECT_GT(server->GetConfigRequestCount(), 0);
}

// Any answer from a server means the network is up, whatever its status or its size.
TEST_F(NoInternetOverlayTest, OneAnsweringAddressOfThreeIsEnough) {
    struct Case {
        const char* what;
        int status;          // 0: the server answers with its file, or 404 without one
        size_t configBytes;  // 0: no file
    };
    const Case cases[] = {
        {"not found", 0, 0},
        {"unavailable", 503, 0},
        {"a page longer than a probe reads", 0, NoInternetOverlay::PROBE_MAX_BODY_BYTES * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(root.Path() / ConfigServer::CONFIG_FILE);
        if (c.configBytes > 0)
            std::ofstream(root.Path() / ConfigServer::CONFIG_FILE) << std::string(c.configBytes, ' ');
        const std::unique_ptr<ConfigServer> server = Serve();
        server->SetConfigStatus(c.status);
        const int closed = ClosedPort();
        ASSERT_NO_FATAL_FAILURE(
            StartRequiringAConnection({ProbeUrl(closed), ProbeUrl(server->GetPort()), ProbeUrl(closed)}));
        ASSERT_TRUE(RunUntilPasses(1, 4.0f));
        RunSeconds(0.5f);
        EXPECT_TRUE(NoInternetOverlay::instance->IsConnected());
        EXPECT_FALSE(NoInternetOverlay::instance->IsBlocking());
        TouchLevel();
        EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
        EXPECT_GT(server->GetConfigRequestCount(), 0);
    }
}

TEST_F(NoInternetOverlayTest, AServerThatNeverAnswersTimesOutAndTheMonitorGoesOn) {
    const std::unique_ptr<ConfigServer> server = Serve();
    server->SetDelayMilliseconds(60'000);
    const int closed = ClosedPort();
    ASSERT_NO_FATAL_FAILURE(
        StartRequiringAConnection({ProbeUrl(closed), ProbeUrl(server->GetPort()), ProbeUrl(closed)}));
    ASSERT_TRUE(RunUntilPasses(1, NoInternetOverlay::PROBE_TIMEOUT_SECONDS + 1.0f))
        << "a pass ends when its probes time out";
    ASSERT_NO_FATAL_FAILURE(ExpectBlocked());
    ASSERT_TRUE(RunUntilPasses(
        2, NoInternetOverlay::DISCONNECTED_RETRY_INTERVAL + NoInternetOverlay::PROBE_TIMEOUT_SECONDS + 1.0f))
        << "and the monitor goes on";

    server->SetDelayMilliseconds(0);  // for the requests to come
    ASSERT_NO_FATAL_FAILURE(ExpectTheOverlayLiftsAndALevelStarts());
}

TEST_F(NoInternetOverlayTest, WithoutTheRequirementNoProbeIsSent) {
    const std::unique_ptr<ConfigServer> server = Serve();
    ASSERT_NO_FATAL_FAILURE(StartRequiringAConnection({ProbeUrl(server->GetPort())}, /*required=*/false));
    RunSeconds(5.0f);
    EXPECT_EQ(server->GetConfigRequestCount(), 0);
    EXPECT_TRUE(NoInternetOverlay::instance->CanStartGame());
    TouchLevel();
    EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
}

}  // namespace
