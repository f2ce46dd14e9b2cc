// Video playback: FFmpeg's decoder reads back what the game's recorder wrote, picture by picture,
// and a player on the frame loop shows the pictures in its texture at the video's rate, looping;
// files that are not videos are refused with their name and reason.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/VideoRecorder.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Texture.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "tests/TestSupport.h"

namespace {

using engine::VideoDecoder;

// Records a short clip of plainly coloured pictures and checks that the decoder and the player
// give the same pictures back. The colour doubles as the picture's number: Picture(n) paints
// COLOURS[n] and NearestColour turns a pixel back into n, so order and timing become plain
// integers. The fixture records the clip anew before each test, which then decodes it, cuts it up,
// or plays it frame by frame in a World. The black strip tells top from bottom, as decoded rows
// start at the top and the texture's at the bottom.
constexpr int WIDTH = 48, HEIGHT = 32, FPS = 10, PICTURES = 6;
constexpr int STRIP_ROWS = 8;  // a black strip along the top of every picture shows the row order
constexpr float FRAME = 1.0f / 60.0f;
constexpr int FRAMES_PER_PICTURE = 6;  // 60 frames a second over 10 pictures a second
constexpr std::array<std::array<int, 3>, PICTURES> COLOURS{
    {{230, 40, 40}, {40, 200, 60}, {40, 80, 230}, {240, 220, 40}, {200, 60, 220}, {40, 220, 220}}};

std::vector<uint8_t> Picture(int n) {
    std::vector<uint8_t> rgba(static_cast<size_t>(WIDTH) * HEIGHT * 4, 255);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * WIDTH + x) * 4;
            for (int c = 0; c < 3; ++c) p[c] = y < STRIP_ROWS ? 0 : static_cast<uint8_t>(COLOURS[n][c]);
        }
    return rgba;
}

// The colour of COLOURS nearest to an RGB pixel, or -1 when none is close.
int NearestColour(const uint8_t* p) {
    // Takes the first colour whose worst channel is off by at most 30, which leaves room for lossy
    // encoding. No second one can match, since any two entries of COLOURS differ by at least 140
    // in some channel. A pixel of 215, 50, 45 is off by 15, 10 and 5 from the first entry, so it
    // counts as 0.
    for (int n = 0; n < PICTURES; ++n) {
        int distance = 0;
        for (int c = 0; c < 3; ++c) distance = std::max(distance, std::abs(p[c] - COLOURS[n][c]));
        if (distance <= 30) return n;
    }
    return -1;
}

class VideoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = dir.Path() / "clip.mp4";
        std::string error;
        auto recorder = engine::VideoRecorder::Open(clip, WIDTH, HEIGHT, FPS, error);
        ASSERT_TRUE(recorder) << error;
        for (int n = 0; n < PICTURES; ++n) ASSERT_TRUE(recorder->AddFrame(Picture(n)));
        // The tests read the clip from disk, so it has to be finished first; a failed assertion
        // here keeps the test body from running.
        ASSERT_TRUE(recorder->Finish());
    }

    testsupport::TempDir dir;
    std::filesystem::path clip;
};

TEST_F(VideoFileTest, TheDecoderReadsBackEveryPictureInOrderAndAgainAfterARewind) {
    std::string error;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::Open(clip, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decoder->GetWidth(), WIDTH);
    EXPECT_EQ(decoder->GetHeight(), HEIGHT);
    EXPECT_NEAR(decoder->GetFrameDuration(), 1.0 / FPS, 1e-9);
    // The second pass reuses the decoder after Rewind, so picture times must start from 0 again.
    for (int pass = 0; pass < 2; ++pass) {
        VideoDecoder::Frame frame;
        int n = 0;
        // Any result but FRAME ends the loop, a failure as well as the end of the clip, so the
        // count checked below tells a full read from a broken one.
        for (VideoDecoder::Result result; (result = decoder->ReadFrame(frame, error)) == VideoDecoder::Result::FRAME;
             ++n) {
            ASSERT_EQ(frame.rgba.size(), static_cast<size_t>(WIDTH) * HEIGHT * 4);
            EXPECT_NEAR(frame.time, n / static_cast<double>(FPS), 1e-6) << "picture " << n;
            const uint8_t* middle = frame.rgba.data() + (static_cast<size_t>(HEIGHT * 3 / 4) * WIDTH + WIDTH / 2) * 4;
            EXPECT_EQ(NearestColour(middle), n) << "picture " << n;
            EXPECT_LT(frame.rgba[(WIDTH / 2) * 4], 40) << "the first row is the top one";
        }
        EXPECT_EQ(n, PICTURES) << error;
        ASSERT_TRUE(decoder->Rewind(error)) << error;
    }
}

TEST_F(VideoFileTest, FilesThatAreNotVideosAreRefusedWithTheirName) {
    std::ifstream in(clip, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::string contents;
        bool create = true;
    };
    const std::vector<Case> cases = {
        {"missing.mp4", "", false},
        {"empty.mp4", ""},
        {"text.mp4", "not really a video, but enough bytes to stand for one"},
        {"cut.mp4", bytes.substr(0, bytes.size() / 2)},
        {"header-only.mp4", bytes.substr(0, 64)},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = dir.Path() / c.name;
        // The temporary stream closes at the end of this statement, so the contents are written
        // out before Open reads the file.
        if (c.create) std::ofstream(file, std::ios::binary) << c.contents;
        std::string error;
        EXPECT_EQ(VideoDecoder::Open(file, error), nullptr) << c.name;
        EXPECT_NE(error.find(c.name), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(VideoFileTest, ThePlayerShowsEachPictureWhenItFallsDueAndStartsOverAtTheEnd) {
    engine::World world;
    engine::SceneObject& object = world.CreateObject("Video");
    auto* image = object.AddComponent<engine::RawImage>();
    auto* player = object.AddComponent<engine::VideoPlayer>();
    std::string error;
    ASSERT_TRUE(player->SetSource(clip, error)) << error;
    ASSERT_NE(player->GetTexture(), nullptr);
    EXPECT_EQ(image->texture, player->GetTexture()) << "the image on the object draws the video";
    EXPECT_EQ(player->GetTexture()->GetWidth(), WIDTH);
    // White is near no entry of COLOURS and too bright for the strip check, so a texture left
    // untouched by playback would fail below.
    player->Clear(255, 255, 255, 255);
    for (uint8_t value : player->GetTexture()->Pixels()) ASSERT_EQ(value, 255);

    // What the texture shows each frame: the colour near its bottom (its rows go from the bottom).
    auto shown = [&] {
        const std::vector<uint8_t>& pixels = player->GetTexture()->Pixels();
        const uint8_t* top = pixels.data() + (static_cast<size_t>(HEIGHT - 1) * WIDTH + WIDTH / 2) * 4;
        EXPECT_LT(top[0] + top[1] + top[2], 120) << "the video's top strip is at the texture's top";
        // Row 8 from the bottom is row 23 from the top, below the strip.
        return NearestColour(pixels.data() + (static_cast<size_t>(HEIGHT / 4) * WIDTH + WIDTH / 2) * 4);
    };
    player->Play();
    std::vector<int> sequence;
    const int frames = PICTURES * FRAMES_PER_PICTURE * 2 + FRAMES_PER_PICTURE * 2;  // two loops and two pictures
    for (int frame = 0; frame < frames; ++frame) {
        world.RunFrame(FRAME);
        sequence.push_back(shown());
    }
    // Picture n is due at n / 10 s; the first frame's Update already counts its 1/60 s.
    std::vector<int> expected;
    // Frame 4 gives 5 / 6 = 0, frame 5 gives 6 / 6 = 1, and frame 35 gives 36 / 6 = 6, which wraps
    // to 0.
    for (int frame = 0; frame < frames; ++frame) expected.push_back((frame + 1) / FRAMES_PER_PICTURE % PICTURES);
    EXPECT_EQ(sequence, expected);
    EXPECT_EQ(player->GetLoopCount(), 2);
    // 84 frames make 14 changes of picture, plus the one shown at the start.
    EXPECT_EQ(player->GetPicturesShown(), frames / FRAMES_PER_PICTURE + 1);

    player->Stop();
    const uint32_t version = player->GetTexture()->GetVersion();
    world.RunFrame(FRAME);
    EXPECT_EQ(player->GetTexture()->GetVersion(), version) << "a stopped player leaves the picture alone";

    player->isLooping = false;
    player->Play();
    // Twice the clip's 36 frames, so playback runs well past the end.
    for (int frame = 0; frame < PICTURES * FRAMES_PER_PICTURE * 2; ++frame) world.RunFrame(FRAME);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(shown(), PICTURES - 1) << "without looping the last picture stays";
    EXPECT_EQ(player->GetLoopCount(), 0);
}

}  // namespace
