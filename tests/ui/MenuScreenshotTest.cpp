// Each menu drawn offscreen into a PNG under the build folder's "test-output/screens", so the
// screens can be looked at; the test checks that a picture was written.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "src/ui/menus/BonusLevelGroup.h"
#include "src/ui/settings/RateOffer.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

class MenuScreenshotTest : public GameUiFixture {
protected:
    // The start menu's settings button stands where its object is, in the signature blue.
    void ExpectSettingsButtonDrawn(const std::filesystem::path& file) {
        engine::SceneObject* base = CanvasObject().Find("StartMenu/SettingsButton/Base");
        ASSERT_NE(base, nullptr);
        const engine::Rect rect = base->GetComponent<engine::RectTransform>()->GetScreenRect();
        int width = 0, height = 0, channels = 0;
        unsigned char* data = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
        ASSERT_NE(data, nullptr);
        const int x = std::clamp(static_cast<int>(rect.min.x + 0.15f * rect.Size().x), 0, width - 1);
        const int y = std::clamp(height - 1 - static_cast<int>(rect.Center().y), 0, height - 1);
        const unsigned char* p = data + (static_cast<size_t>(y) * width + x) * 3;
        EXPECT_GT(p[2], p[0] + 60) << "blue at the settings button, not " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        stbi_image_free(data);
    }
};

TEST_F(MenuScreenshotTest, EveryMenuDrawsOffscreen) {
    const std::filesystem::path folder = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output" / "screens";
    std::filesystem::create_directories(folder);
    struct Screen {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Screen> screens = {
        {"start-menu", [] {}},
        {"playing",
         [this] {
             TouchLevel();
             RunSeconds(1.0f);
         }},
        {"settings", [this] { Ui().Invoke("ShowSettingsMenu"); }},
        {"rate-offer",
         [this] {
             Ui().Show(Ui().Get<RateOffer>());
             Ui().Get<RateOffer>()->OnStarClicked(3);
         }},
        {"message", [this] { Ui().Invoke("ShowMessage", std::string("Video is not ready yet.\nPlease try again later.")); }},
        {"wait-overlay", [this] { Ui().Invoke("OnAdRequested"); }},
        {"bonus-badge", [this] { Ui().Show<BonusLevelGroup>(); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const std::filesystem::path file = folder / (std::string(screen.name) + ".png");
        std::filesystem::remove(file);
        CommandLine options;
        options.screenshot = file.string();
        options.frames = 1;
        StartGame(options);
        PlayCommonLevel(7);
        screen.arrange();
        RunSeconds(1.2f);
        std::ostringstream out;
        ASSERT_EQ(game->Run(out), 0) << game->Error();
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
        if (std::string(screen.name) == "start-menu") ExpectSettingsButtonDrawn(file);
    }
}

}  // namespace
}  // namespace menustest
