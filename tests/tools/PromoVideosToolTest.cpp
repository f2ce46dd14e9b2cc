// The packaged cross-promotion videos are what the painter makes: one per default ad, each of
// the painter's size, rate and length, and every decoded picture close to the painted one, so a
// recipe changed without regenerating assets/StreamingAssets/Tessel (or a video swapped by hand)
// shows up here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/video/VideoDecoder.h"
#include "src/services/crosspromo/TesselConfig.h"
#include "tests/TestSupport.h"
#include "tools/promovideos/PromoVideos.h"

namespace {

// The limit holds for the average over a whole picture, so single pixels may be further off: with
// half the values wrong by 10 and the rest exact, the mean is 5 and passes.
constexpr double MEAN_TOLERANCE = 6.0;  // mean absolute difference per channel (0..255) the encoder may cost

std::filesystem::path Packaged() {
    return std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "StreamingAssets" / "Tessel";
}

// Comparing whole sets catches a missing name as well as an extra one. The painter's list is the
// reference for both the folder and the default ads.
TEST(PromoVideosToolTest, EveryDefaultAdHasAPackagedVideoAndNothingElseIsPackaged) {
    std::set<std::string> painted, packaged, defaults;
    for (const promovideos::Video& video : promovideos::AllVideos()) painted.insert(video.fileName);
    for (const auto& entry : std::filesystem::directory_iterator(Packaged()))
        packaged.insert(entry.path().filename().string());
    std::string error;
    const std::optional<blockfall::TesselConfig> config = blockfall::TesselConfig::Load(
        std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / blockfall::TesselConfig::FILE_NAME, error);
    ASSERT_TRUE(config) << error;
    // The ad's id goes straight into the comparison with file names, so an id has to be the full
    // name of its video, extension included.
    for (const blockfall::TesselAdData& ad : config->defaultAdData) defaults.insert(ad.adId);
    EXPECT_EQ(packaged, painted) << "regenerate with `cmake --build <dir> --target promo-videos`";
    EXPECT_EQ(defaults, painted);
}

TEST(PromoVideosToolTest, TheCommittedVideosDecodeToThePaintedPictures) {
    for (const promovideos::Video& video : promovideos::AllVideos()) {
        SCOPED_TRACE(video.fileName);
        std::string error;
        std::unique_ptr<engine::VideoDecoder> decoder = engine::VideoDecoder::Open(Packaged() / video.fileName, error);
        ASSERT_TRUE(decoder) << error;
        EXPECT_EQ(decoder->GetWidth(), video.width);
        EXPECT_EQ(decoder->GetHeight(), video.height);
        EXPECT_NEAR(decoder->GetFrameDuration(), 1.0 / video.fps, 1e-9);
        engine::VideoDecoder::Frame frame;
        int n = 0;
        // The loop ends on any result other than FRAME, be it the end of the video or a failure. A
        // failure part way leaves n short, and the count check after the loop prints the decoder's
        // error.
        for (; decoder->ReadFrame(frame, error) == engine::VideoDecoder::Result::FRAME; ++n) {
            // Surplus pictures have no painted counterpart, so they are counted but not compared:
            // a video of 100 frames that decodes to 102 pictures ends with n at 102 and fails the
            // count.
            if (n >= video.frames) continue;
            const std::vector<uint8_t> painted = promovideos::Paint(video, n);
            ASSERT_EQ(frame.rgba.size(), painted.size());
            double sum = 0.0;
            // Steps over whole RGBA pixels and sums the three colour channels, leaving alpha out.
            // The divisor matches: a picture of 2 by 2 is 16 bytes, and 16 / 4 * 3 = 12 values.
            for (size_t i = 0; i < painted.size(); i += 4)
                for (size_t c = 0; c < 3; ++c) sum += std::abs(frame.rgba[i + c] - painted[i + c]);
            EXPECT_LE(sum / (painted.size() / 4 * 3), MEAN_TOLERANCE) << "picture " << n;
        }
        EXPECT_EQ(n, video.frames) << error;
    }
}

// Checks that the tool runs and that its files open as videos. Size, rate and pictures are
// compared for the committed videos in the test above.
TEST(PromoVideosToolTest, ThePainterWritesEveryVideoIntoAFolder) {
    testsupport::TempDir out;
    const std::string command =
        std::string(BLOCKFALL_BUILD_DIR) + "/blockfall-promo-videos '" + out.String() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const promovideos::Video& video : promovideos::AllVideos()) {
        std::string error;
        const auto decoder = engine::VideoDecoder::Open(out.Path() / video.fileName, error);
        EXPECT_TRUE(decoder) << error;
    }
}

}  // namespace
