// The HUD's progress bar: its fill eases to each new progress within its fill time, however often
// the same progress is raised meanwhile (the game raises it every frame of play).
#include <gtest/gtest.h>

#include "src/core/EventManager.h"
#include "src/core/Events.h"
#include "src/ui/hud/ProgressBar.h"
#include "tests/ui/GameUiFixture.h"

namespace progressbartest {
namespace {

using namespace blockfall;

class ProgressBarFillTest : public menustest::GameUiFixture {};

TEST_F(ProgressBarFillTest, TheFillArrivesAtARepeatedProgressWithinItsFillTime) {
    StartGame();
    ProgressBar* bar = Ui().Get<ProgressBar>();
    ASSERT_NE(bar, nullptr);
    const int frames = static_cast<int>(ProgressBar::FILL_DURATION * 60.0f) + 3;
    for (int i = 0; i < frames; ++i) {
        EventManager::instance->Call(Events::Progression::LevelProgressChanged(0.5f));
        game->RunFrame();
    }
    EXPECT_NEAR(bar->GetFillAmount(), 0.5f, 1e-4f);
    // A new value starts the ease over from where the fill is.
    for (int i = 0; i < frames; ++i) {
        EventManager::instance->Call(Events::Progression::LevelProgressChanged(0.75f));
        game->RunFrame();
    }
    EXPECT_NEAR(bar->GetFillAmount(), 0.75f, 1e-4f);
}

}  // namespace
}  // namespace progressbartest
