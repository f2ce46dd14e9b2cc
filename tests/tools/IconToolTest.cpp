// The game's icon as it ships: the committed pictures are what the painter makes, the desktop
// entry names the window icon, and the game's window wears it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "app/Game.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"
#include "tests/TestSupport.h"
#include "tests/app/HeadlessGameTest.h"

namespace {

const std::filesystem::path ASSETS = BLOCKFALL_SOURCE_ASSETS;
// Relative on purpose: the same path is joined to the painter's output folder and to the committed
// assets, so one entry finds both copies.
const std::filesystem::path SHARE_PICTURE = "StreamingAssets/Icon.jpg";

// Decode leaves pixels empty when a file cannot be decoded, so the byte count tells a failed read
// from a picture.
struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;  // as stored: 3 bytes a pixel for a JPEG, 4 for the PNG
};

Decoded Decode(const std::filesystem::path& file) {
    Decoded out;
    // The last argument, 0, asks for the file's own channel count, so the channel checks see what
    // is stored and not a converted form.
    unsigned char* data = stbi_load(file.string().c_str(), &out.width, &out.height, &out.channels, 0);
    if (!data) return out;
    // The pixels are copied out before stbi_image_free releases the buffer. The cast widens the
    // product: a 512 by 512 JPEG with 3 channels takes 786432 bytes.
    out.pixels.assign(data, data + static_cast<size_t>(out.width) * out.height * out.channels);
    stbi_image_free(data);
    return out;
}

TEST(IconToolTest, TheCommittedPicturesAreWhatThePainterMakes) {
    testsupport::TempDir out;
    // The shell gets the asset folder and a temporary folder to paint into, both quoted against
    // spaces. Standard output is dropped, but errors still reach the test's output.
    const std::string command = std::string(BLOCKFALL_BUILD_DIR) + "/blockfall-icon '" + ASSETS.string() + "' '" +
                                out.String() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Last-bit differences between maths libraries move a channel by one; the JPEG coder spreads that
    // a little.
    const struct {
        std::filesystem::path file;
        int size;
        int channels;
        int tolerance;
    } pictures[] = {{SHARE_PICTURE, 512, 3, 6}, {blockfall::Game::WINDOW_ICON_FILE, 256, 4, 2}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.file.string());
        const Decoded fresh = Decode(out.Path() / picture.file);
        const Decoded kept = Decode(ASSETS / picture.file);
        ASSERT_EQ(kept.width, picture.size);
        ASSERT_EQ(kept.height, picture.size);
        ASSERT_EQ(kept.channels, picture.channels);
        // Equal byte counts let the loop below index both pictures with one counter. A fresh
        // picture that failed to decode has zero bytes and stops the test here.
        ASSERT_EQ(fresh.pixels.size(), kept.pixels.size());
        int worst = 0;
        // The bytes widen to int before the subtraction, so 10 - 12 gives -2 and counts as 2. The
        // largest difference is kept, not the mean: one channel off by 3 fails the window icon,
        // whose tolerance is 2.
        for (size_t i = 0; i < kept.pixels.size(); ++i) worst = std::max(worst, std::abs(fresh.pixels[i] - kept.pixels[i]));
        EXPECT_LE(worst, picture.tolerance) << "paint it again with `cmake --build <dir> --target icon`";
    }
    // The window icon is a rounded square: clear in its corners, opaque inside.
    const Decoded windowIcon = Decode(ASSETS / blockfall::Game::WINDOW_ICON_FILE);
    // Alpha is the fourth byte of a pixel. On the 256 wide icon (128, 1) is pixel 384, so its
    // alpha is byte 384 * 4 + 3 = 1539. This relies on the size and channel asserts of the loop
    // above, which end the test when they fail.
    auto alphaAt = [&](int x, int y) { return windowIcon.pixels[(static_cast<size_t>(y) * windowIcon.width + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(255, 255), 0);
    EXPECT_EQ(alphaAt(128, 128), 255);
    // One row below the top edge, halfway along: the rounding must stay in the corners and not eat
    // into the sides.
    EXPECT_EQ(alphaAt(128, 1), 255);
}

TEST(IconToolTest, TheDesktopEntryStartsTheGameWithItsIcon) {
    std::ifstream in(ASSETS / "blockfall.desktop");
    ASSERT_TRUE(in) << "assets/blockfall.desktop";
    std::map<std::string, std::string> entry;
    std::string group;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // A header line changes the group for the lines after it. Keys of other groups must still
        // have an equals sign, but are not kept.
        if (line.front() == '[') {
            group = line;
            continue;
        }
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        // The split is at the first equals sign, so a value may hold more of them: "Exec=a --b=c"
        // gives the key Exec and the value "a --b=c".
        if (group == "[Desktop Entry]") entry[line.substr(0, equals)] = line.substr(equals + 1);
    }
    // A missing key reads as an empty string through operator[], so it fails the comparison like a
    // wrong value.
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "Blockfall");
    EXPECT_EQ(entry["Exec"], "blockfall");
    // An icon name is the picture's file name without its extension.
    EXPECT_EQ(entry["Icon"] + ".png", blockfall::Game::WINDOW_ICON_FILE);
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share one suite name.
class WindowIconTest : public testsupport::HeadlessGameTest {};

TEST_F(WindowIconTest, TheGamesWindowWearsTheIconAndOpensWithoutOne) {
    const std::filesystem::path screenshot = data.Path() / "frame.png";
    blockfall::CommandLine options;
    options.screenshot = screenshot.string();
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    ASSERT_NE(game->GetPlatform(), nullptr);
    EXPECT_TRUE(game->GetPlatform()->GetWindow().HasIcon());
    // The game goes before the second window is opened, so the two platforms do not overlap.
    game.reset();

    // The capture starts before Platform::Open, since the warning about the icon is expected while
    // the window opens.
    engine::LogCapture log;
    engine::World world;
    std::string error;
    engine::PlatformSettings settings;
    settings.offscreen = true;
    settings.width = 64;
    settings.height = 64;
    // A missing icon must cost a warning and not the window: Open still has to return a platform.
    settings.icon = data.Path() / "missing.png";
    std::unique_ptr<engine::Platform> platform = engine::Platform::Open(world, settings, error);
    ASSERT_NE(platform, nullptr) << error;
    EXPECT_FALSE(platform->GetWindow().HasIcon());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "The window keeps its default icon"));
    platform.reset();
}

}  // namespace
