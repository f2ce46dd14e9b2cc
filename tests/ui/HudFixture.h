#pragma once
// The assembled game with its canvas, as the HUD and end-screen tests use it: events raised on the
// real bus, the level played, failed and won through the real lifecycle, rewarded ads answered by
// the desktop ad stand-in, and stand-ins for the challenges and the chest room.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/RenderSystem.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"
#include "src/features/challenges/ChallengeMenuSource.h"
#include "src/features/chestroom/ChestRoomSource.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/services/ads/AdManager.h"
#include "src/ui/endscreens/BonusWinMenu.h"
#include "src/ui/endscreens/FailMenu.h"
#include "src/ui/endscreens/WinMenu.h"
#include "src/ui/framework/Ui.h"
#include "tests/ui/GameUiFixture.h"

namespace hudtest {

using namespace blockfall;

// A challenge being played (or none), and whether its win is its first.
class FakeChallenges final : public ChallengeSource, public ChallengeMenuSource {
public:
    int activeIndex = -1;
    bool firstFinish = true;
    FakeChallenges() {
        ChallengeSource::instance = this;
        ChallengeMenuSource::instance = this;
    }
    int GetActiveChallengeIndex() const override { return activeIndex; }
    void StartChallenge(int index) override { activeIndex = index; }
    bool WasCurrentChallengeFinishedForFirstTime() const override { return firstFinish; }
    bool ShouldShowNotification() const override { return false; }
    void SetTryOver() override {}
    bool IsChallengeFinished(int) const override { return false; }
    void ShowChallenge(int) override {}
};

class FakeChestRoom final : public ChestRoomSource {
public:
    int keys = 0;
    bool chestAvailable = false;
    FakeChestRoom() { instance = this; }
    int GetKeyCount() const override { return keys; }
    bool IsChestAvailable() const override { return chestAvailable; }
};

class HudFixture : public menustest::GameUiFixture {
protected:
    void SetUp() override { StartGame(); }

    EventManager& Bus() { return *EventManager::instance; }
    template <class T>
    T& Screen() {
        T* element = Ui().Get<T>();
        EXPECT_NE(element, nullptr);
        return *element;
    }
    int Balance() { return GemManager::instance->GetGemCount(); }

    // Waits until the ad stand-in has a rewarded ad loaded.
    void WaitForRewardedAd() {
        ASSERT_TRUE(game->RunUntil([] { return AdManager::instance && AdManager::instance->IsRewardedAdReady(); }, 600))
            << "no rewarded ad became ready";
    }
    // Plays the level and fails it through the lifecycle; the fail screen is up afterwards.
    void FailLevel(int progressPercent = 0) {
        if (LevelState() == GameManager::State::READY_TO_PLAY) TouchLevel();
        Bus().Call(Events::Progression::Fail(progressPercent, true));
        ASSERT_TRUE(game->RunUntil([this] { return Ui().IsActive<FailMenu>(); }, 120)) << "no fail screen";
    }
    // Plays the level and wins it by the skip path; the win screen is up afterwards.
    void WinLevel() {
        if (LevelState() == GameManager::State::READY_TO_PLAY) TouchLevel();
        Bus().Call<Events::Progression::SkipLevel>();
        ASSERT_TRUE(game->RunUntil([this] { return LevelState() == GameManager::State::WON; }, 600)) << "no win";
        game->RunFrame();
    }
    // Frames until the condition holds; the real seconds that took (negative when it never did).
    float SecondsUntil(const std::function<bool()>& condition, float maxSeconds) {
        const float start = RealNow();
        if (!game->RunUntil(condition, static_cast<int>(maxSeconds * 60.0f) + 1)) return -1.0f;
        return RealNow() - start;
    }
    bool Shown(const std::string& path) { return blockfall::Ui::IsActive(Object(path)); }
};

}  // namespace hudtest
