// Recording what a player sees: the built-in player's levels encoded to a video that FFmpeg's own
// demuxer reads back with the frames and the length the run had, and a program stopped by SIGTERM
// that closes at once with its video finished.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

#include "app/Game.h"
#include "tests/app/HeadlessGameTest.h"

// Records the game in two ways and checks the resulting file with the same reader. One test runs
// the game inside the test process, so the file can be held against the recorder's own frame count
// and the game's clock. The other spawns the built program with this process's environment, so
// only the file and the exit status are left to judge by. In both, the file is read only after the
// recording has ended: once Run has returned, or once the child has been waited for.
extern char** environ;

namespace {

struct VideoFacts {
    bool opened = false;
    int width = 0, height = 0;
    long packets = 0;
    double seconds = 0.0;  // the video stream's duration
    double fps = 0.0;
};

// What FFmpeg's demuxer finds in the file: every packet of the video stream counted.
VideoFacts Probe(const std::filesystem::path& file) {
    VideoFacts facts;
    AVFormatContext* format = nullptr;
    // A failed open frees the context itself, so returning here without closing leaks nothing, and
    // `opened` stays false for the caller to test.
    if (avformat_open_input(&format, file.string().c_str(), nullptr, nullptr) < 0) return facts;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVStream* stream = format->streams[index];
            facts.opened = true;
            facts.width = stream->codecpar->width;
            facts.height = stream->codecpar->height;
            facts.fps = av_q2d(stream->avg_frame_rate);
            // A duration counts in ticks of the stream's time base: 46080 ticks of 1/15360 s make
            // 3 s. A stream that states none leaves 0, which then fails the length checks.
            if (stream->duration != AV_NOPTS_VALUE) facts.seconds = stream->duration * av_q2d(stream->time_base);
            AVPacket* packet = av_packet_alloc();
            // Packets of every stream come through here, so the comparison adds 1 for the video
            // stream and 0 for others. Each packet is released before the next read. The loop ends
            // on an error as well as at the end of the file, so a damaged file shows up as too few
            // packets.
            while (av_read_frame(format, packet) >= 0) {
                facts.packets += packet->stream_index == index;
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&format);
    return facts;
}

class RecordingTest : public testsupport::HeadlessGameTest {};

TEST_F(RecordingTest, TheBotsThreeLevelsMakeAVideoWithEveryFrameOfTheRun) {
    const std::filesystem::path video = data.Path() / "out.mp4";
    blockfall::CommandLine options;
    options.bot = true;
    options.levels = 3;
    options.record = video.string();
    // A failed ASSERT inside Launch returns only from Launch; this wrapper ends the test too,
    // before `game` is used while not ready.
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    std::ostringstream out;
    ASSERT_EQ(game->Run(out), 0) << game->Error();
    const std::string lines = out.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    const double played = game->GetWorld().GetTime().unscaledTime;
    const long encoded = game->GetRecorder()->GetFrameCount();

    const VideoFacts facts = Probe(video);
    ASSERT_TRUE(facts.opened) << video << " does not read as a video";
    EXPECT_EQ(facts.width, 540);
    EXPECT_EQ(facts.height, 960);
    EXPECT_NEAR(facts.fps, 30.0, 1e-6);
    EXPECT_EQ(facts.packets, encoded) << "every encoded frame is in the file";
    // The run's length need not be a whole number of video frames, so two frames either way are
    // allowed: a run of 60 s may give 1798 to 1802.
    EXPECT_NEAR(static_cast<double>(encoded), played * 30.0, 2.0) << "one frame every thirtieth of the run";
    EXPECT_NEAR(facts.seconds, encoded / 30.0, 1.0 / 30.0 + 1e-6) << "the video lasts as long as the run";
}

TEST_F(RecordingTest, SigtermClosesAtOnceWithTheVideoFinished) {
    const std::filesystem::path program = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "blockfall";
    const std::filesystem::path video = data.Path() / "stopped.mp4";
    const std::vector<std::string> args = {program.string(), "--headless", "--data-dir",
                                           data.String(),    "--record",   video.string()};
    // The pointers lead into the strings of `args`, which must therefore stay alive and unchanged
    // until the spawn; the list has to end in a null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Until the video has its first frames on disk (the game is up and playing).
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && !std::filesystem::exists(video))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(video)) << "the program never started recording";
    // The file's existence alone does not show that a frame is in it; the extra running time lets
    // frames build up for the packet count below.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const auto signalled = std::chrono::steady_clock::now();
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG the result is 0 while the child still runs, and its pid once it has ended. The
    // 10 ms sleep keeps the polling from adding much to the closing time measured below.
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - signalled < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // `ended` stays 0 after this kill, so the next assertion still fails, but no running or
    // unreaped child is left behind.
    if (ended == 0) kill(pid, SIGKILL), waitpid(pid, &status, 0);
    ASSERT_EQ(ended, pid) << "still running 10 s after SIGTERM";
    const double closing = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    EXPECT_LT(closing, 1.5) << "SIGTERM took " << closing << " s to close the program";
    // This is false for a process that the signal itself killed, so the program has to catch
    // SIGTERM and exit on its own.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const VideoFacts facts = Probe(video);
    ASSERT_TRUE(facts.opened) << "the video was left unfinished";
    EXPECT_GT(facts.packets, 0);
    // The child's clock cannot be read from here, so the length is held against the packets: 90 of
    // them must last 3 s, give or take one frame.
    EXPECT_NEAR(facts.seconds, facts.packets / 30.0, 1.0 / 30.0 + 1e-6);
}

}  // namespace
