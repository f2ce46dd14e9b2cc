// The win screen's social offer as the player sees it: the card says what following brings, and its
// reward badge is drawn over the card, where it is seen until it flies away.
#include <filesystem>
#include <sstream>
#include <string>

#include <stb/stb_image.h>

#include "src/progression/OfferManager.h"
#include "src/services/social/SocialManager.h"
#include "tests/services/social/SocialTestSupport.h"
#include "tests/ui/HudFixture.h"

namespace hudtest {
namespace {

class SocialOfferTest : public HudFixture {
protected:
    void SetUp() override {}
    // The pixel at a canvas point of the picture, as red, green and blue.
    static engine::Vec3 PixelAt(const std::filesystem::path& file, engine::Vec2 point) {
        int width = 0, height = 0, channels = 0;
        unsigned char* data = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
        EXPECT_NE(data, nullptr) << file;
        if (!data) return engine::Vec3(0.0f);
        const int x = std::clamp(static_cast<int>(point.x), 0, width - 1);
        const int y = std::clamp(height - 1 - static_cast<int>(point.y), 0, height - 1);
        const unsigned char* p = data + (static_cast<size_t>(y) * width + x) * 3;
        const engine::Vec3 rgb(p[0], p[1], p[2]);
        stbi_image_free(data);
        return rgb;
    }
};

TEST_F(SocialOfferTest, TheCardNamesTheRewardAndItsBadgeLiesOnTop) {
    const std::filesystem::path folder = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output" / "screens";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "social-offer.png";
    std::filesystem::remove(file);
    CommandLine options;
    options.screenshot = file.string();
    options.frames = 1;
    StartGame(options);
    PlayCommonLevel(8);
    ASSERT_TRUE(OfferManager::instance->ShouldShowInstagramOffer());
    WinLevel();
    RunSeconds(1.6f);
    ASSERT_TRUE(Shown("WinMenu/InstagramOffer"));

    const std::string line = Object("WinMenu/InstagramOffer/Line").GetComponent<engine::Text>()->text;
    EXPECT_NE(line.find(std::to_string(WinMenu::SOCIAL_REWARD)), std::string::npos) << '"' << line << '"';
    std::string badgeText = "+";  // built up in steps: gcc 12 misreads "+" + std::string as an overlap
    badgeText += std::to_string(WinMenu::SOCIAL_REWARD);
    EXPECT_EQ(Object("WinMenu/InstagramOffer/Reward/Text").GetComponent<engine::Text>()->text, badgeText);

    // A point of the badge's pill inside the card, above the badge's text: orange, not the white card.
    const engine::Rect card = Object("WinMenu/InstagramOffer").GetComponent<engine::RectTransform>()->GetScreenRect();
    const engine::Rect badge =
        Object("WinMenu/InstagramOffer/Reward").GetComponent<engine::RectTransform>()->GetScreenRect();
    ASSERT_GT(badge.max.y, card.min.y);
    const engine::Vec2 probe(badge.Center().x, std::min(badge.max.y, card.max.y) - 0.12f * badge.Size().y);
    ASSERT_TRUE(card.Contains(probe)) << "the badge sits on the card";
    std::ostringstream out;
    ASSERT_EQ(game->Run(out), 0) << game->Error();
    const engine::Vec3 pixel = PixelAt(file, probe);
    EXPECT_GT(pixel.x, 200.0f);
    EXPECT_LT(pixel.z, 140.0f) << "orange at the badge, not " << pixel.x << "," << pixel.y << "," << pixel.z;
}

TEST_F(SocialOfferTest, FollowingOpensTheAccountAndFliesTheBadgesGems) {
    StartGame();
    socialtest::RecordingOpener opener;  // after the start: the game reads its own opener settings then
    PlayCommonLevel(8);
    WinLevel();
    RunSeconds(1.6f);
    ASSERT_TRUE(Shown("WinMenu/InstagramOffer"));
    const int before = Balance();
    Tap(Object("WinMenu/InstagramOffer/FollowButton"));
    RunSeconds(WinMenu::SOCIAL_REWARD_DELAY + 0.6f);
    EXPECT_EQ(Balance(), before + WinMenu::SOCIAL_REWARD);
    EXPECT_NEAR(Object("WinMenu/InstagramOffer/Reward").GetTransform().GetLocalScale().x, 0.0f, 0.01f)
        << "the badge flew away";
    EXPECT_NEAR(Object("WinMenu/InstagramOffer/Title").GetTransform().GetLocalScale().x, 1.0f, 0.01f);
    EXPECT_FALSE(OfferManager::instance->ShouldShowInstagramOffer());
    ASSERT_FALSE(opener.Links().empty());
    EXPECT_EQ(opener.Links()[0], std::string(SocialManager::SOCIAL_APP_LINK) + App::GetInstagramId());
}

}  // namespace
}  // namespace hudtest
