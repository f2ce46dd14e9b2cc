// The connectivity overlay with real probes against loopback ports: a build that requires a
// connection blocks the first level behind the overlay while no probe answers, and lets go within
// about a second of one answering.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "engine/ui/CanvasGroup.h"
#include "src/core/App.h"
#include "src/services/platform/NoInternetOverlay.h"
#include "tests/ui/GameUiFixture.h"

namespace {

using namespace blockfall;

// A loopback port that accepts connections while the object lives.
class LoopbackListener {
public:
    explicit LoopbackListener(int wantedPort = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(wantedPort));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) return;
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int Port() const { return port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

private:
    int fd = -1;
    int port = 0;
};

// A loopback address nobody listens on.
std::string ClosedPortUrl(int& port) {
    LoopbackListener listener;
    port = listener.Port();
    return listener.Url();  // closed when the listener goes
}

// Counts what it is asked and never answers.
class SilentProbe : public ConnectivityProbe {
public:
    std::atomic<int> asked{0};
    std::shared_ptr<ProbeRequest> Probe(const std::string&, float) override {
        ++asked;
        return std::make_shared<ProbeRequest>();
    }
};

class NoInternetOverlayTest : public menustest::GameUiFixture {
protected:
    ~NoInternetOverlayTest() override { NoInternetOverlay::UseProbe(nullptr); }

    void StartRequiringAConnection(std::vector<std::string> urls, bool required = true) {
        beforeFirstFrame = [urls, required] {
            App::currentConfig.targetStore = required ? Store::GOOGLE_PLAY : Store::UNDEFINED;
            App::currentConfig.requireInternetConnection = true;
            App::currentConfig.connectivityProbeUrls = urls;
        };
        ASSERT_NO_FATAL_FAILURE(StartGame());
    }
    static engine::CanvasGroup& Overlay() {
        return *NoInternetOverlay::instance->GetSceneObject()
                    .Find(NoInternetOverlay::ELEMENTS_PATH)
                    ->GetComponent<engine::CanvasGroup>();
    }
};

TEST_F(NoInternetOverlayTest, WithoutAConnectionTheFirstLevelWaitsBehindTheOverlayUntilAProbeAnswers) {
    int port = 0;
    const std::string closed = ClosedPortUrl(port);
    ASSERT_NO_FATAL_FAILURE(StartRequiringAConnection({closed, closed, closed}));
    ASSERT_NE(NoInternetOverlay::instance, nullptr);
    ASSERT_TRUE(game->RunUntil([] { return NoInternetOverlay::instance->GetCompletedPassCount() > 0; }, 60 * 4));
    EXPECT_FALSE(NoInternetOverlay::instance->IsConnected());
    EXPECT_TRUE(NoInternetOverlay::instance->IsBlocking());
    RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(Overlay().alpha, 1.0f);
    EXPECT_FALSE(NoInternetOverlay::instance->CanStartGame());
    TouchLevel();
    EXPECT_EQ(LevelState(), GameManager::State::READY_TO_PLAY) << "no level starts behind the overlay";

    LoopbackListener server(port);
    ASSERT_EQ(server.Port(), port);
    const float since = RealNow();
    ASSERT_TRUE(
        game->RunUntil([] { return !NoInternetOverlay::instance->IsBlocking() && Overlay().alpha == 0.0f; }, 120));
    EXPECT_LT(RealNow() - since, 1.5f) << "the overlay fades out within about a second";
    EXPECT_TRUE(NoInternetOverlay::instance->CanStartGame());
    TouchLevel();
    EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
}

TEST_F(NoInternetOverlayTest, OneAnsweringAddressOfThreeIsEnough) {
    LoopbackListener server;
    int port = 0;
    const std::string closed = ClosedPortUrl(port);
    ASSERT_NO_FATAL_FAILURE(StartRequiringAConnection({closed, server.Url(), closed}));
    ASSERT_TRUE(game->RunUntil([] { return NoInternetOverlay::instance->GetCompletedPassCount() > 0; }, 60 * 4));
    RunSeconds(0.5f);
    EXPECT_TRUE(NoInternetOverlay::instance->IsConnected());
    EXPECT_FALSE(NoInternetOverlay::instance->IsBlocking());
    EXPECT_TRUE(NoInternetOverlay::instance->CanStartGame());
    TouchLevel();
    EXPECT_EQ(LevelState(), GameManager::State::PLAYING);
}

TEST_F(NoInternetOverlayTest, ProbesThatNeverAnswerTimeOutAndWithoutTheRequirementNoneIsSent) {
    auto silent = std::make_shared<SilentProbe>();
    NoInternetOverlay::UseProbe(silent);
    ASSERT_NO_FATAL_FAILURE(StartRequiringAConnection({"http://a/", "http://b/", "http://c/"}));
    ASSERT_TRUE(game->RunUntil([] { return NoInternetOverlay::instance->GetCompletedPassCount() >= 1; },
                               static_cast<int>(60 * (NoInternetOverlay::PROBE_TIMEOUT_SECONDS + 1.0f))))
        << "a pass ends when its probes time out";
    EXPECT_FALSE(NoInternetOverlay::instance->IsConnected());
    ASSERT_TRUE(game->RunUntil([] { return NoInternetOverlay::instance->GetCompletedPassCount() >= 2; }, 60 * 5))
        << "and the monitor goes on";

    silent = std::make_shared<SilentProbe>();
    NoInternetOverlay::UseProbe(silent);
    ASSERT_NO_FATAL_FAILURE(StartRequiringAConnection({"http://a/"}, /*required=*/false));
    RunSeconds(5.0f);
    EXPECT_EQ(silent->asked.load(), 0);
    EXPECT_TRUE(NoInternetOverlay::instance->CanStartGame());
}

TEST(ConnectivityProbeTest, AddressesGiveTheirHostAndPort) {
    struct Case {
        const char* url;
        std::optional<std::pair<std::string, std::string>> address;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/x", std::pair<std::string, std::string>{"127.0.0.1", "8080"}},
        {"https://example.com/", std::pair<std::string, std::string>{"example.com", "443"}},
        {"http://example.com", std::pair<std::string, std::string>{"example.com", "80"}},
        {"http://[::1]:9/", std::pair<std::string, std::string>{"::1", "9"}},
        {"ftp://example.com/", std::nullopt},
        {"http://:80/", std::nullopt},
        {"http://example.com:99999/", std::nullopt},
        {"example.com", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = TcpConnectivityProbe::ParseUrl(c.url);
        ASSERT_EQ(parsed.has_value(), c.address.has_value()) << c.url;
        if (parsed) {
            EXPECT_EQ(std::make_pair(parsed->host, parsed->port), *c.address) << c.url;
        }
    }
}

}  // namespace
