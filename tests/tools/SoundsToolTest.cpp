// The committed sounds are what the synthesiser makes: a recipe changed without regenerating
// assets/sounds (or a sound file added by hand) shows up here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/files/Files.h"
#include "tests/TestSupport.h"

namespace {

constexpr size_t WAV_HEADER_BYTES = 44;  // the synthesiser writes plain 16-bit PCM headers
constexpr int SAMPLE_TOLERANCE = 2;      // last-bit differences between maths libraries

TEST(SoundsToolTest, TheCommittedSoundsMatchTheSynthesisersOutput) {
    testsupport::TempDir out;
    const std::string command = std::string(BLOCKFALL_BUILD_DIR) + "/blockfall-sounds '" + out.String() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::filesystem::path committed = std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "sounds";
    std::set<std::string> made, shipped;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path())) made.insert(entry.path().filename().string());
    for (const auto& entry : std::filesystem::directory_iterator(committed)) shipped.insert(entry.path().filename().string());
    EXPECT_EQ(made, shipped);
    for (const std::string& name : made) {
        const std::optional<std::string> fresh = engine::ReadFile(out.Path() / name);
        const std::optional<std::string> kept = engine::ReadFile(committed / name);
        ASSERT_TRUE(fresh && kept) << name;
        ASSERT_EQ(fresh->size(), kept->size()) << name;
        ASSERT_EQ(fresh->substr(0, WAV_HEADER_BYTES), kept->substr(0, WAV_HEADER_BYTES)) << name;
        int worst = 0;
        for (size_t i = WAV_HEADER_BYTES; i + 1 < fresh->size(); i += 2) {
            auto sample = [i](const std::string& bytes) {
                return static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
            };
            worst = std::max(worst, std::abs(sample(*fresh) - sample(*kept)));
        }
        EXPECT_LE(worst, SAMPLE_TOLERANCE) << name << ": regenerate with `cmake --build <dir> --target sounds`";
    }
}

}  // namespace
