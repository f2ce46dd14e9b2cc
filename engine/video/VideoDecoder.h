#pragma once
// Reads the pictures of a video file with FFmpeg's libraries, one at a time, as RGBA rows from
// the top at the size of the video's first picture, each with its time from the stream's start.
// Opening decodes the first picture already, so a file that is not a playable video is refused
// at Open with the reason, never later in the middle of a show.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class VideoDecoder {
public:
    static constexpr int MAX_SIDE = 4096;  // pixels: anything larger is refused as not ours to play

    struct Frame {
        std::vector<uint8_t> rgba;  // width × height × 4 bytes, rows from the top
        double time = 0.0;          // seconds from the start of the stream
    };
    enum class Result { FRAME, END, ERROR };

    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens `path` and decodes its first picture; null with the reason in `error` on failure.
    static std::unique_ptr<VideoDecoder> Open(const std::filesystem::path& path, std::string& error);

    // The next picture into `frame`; END after the last one; ERROR with the reason in `error`.
    Result ReadFrame(Frame& frame, std::string& error);
    // Back to the first picture; false with the reason in `error` when the file cannot seek.
    bool Rewind(std::string& error);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    double GetFrameDuration() const { return frameDuration; }  // seconds, from the stream's frame rate
    const std::filesystem::path& GetPath() const { return path; }

private:
    struct Impl;
    VideoDecoder() = default;

    std::unique_ptr<Impl> impl;
    std::filesystem::path path;
    int width = 0, height = 0;
    double frameDuration = 1.0 / 25.0;
    long framesRead = 0;  // pictures since the last rewind, for streams without timestamps
    // The first picture, decoded by Open, handed out by the first ReadFrame.
    bool hasFirstFrame = false;
    Frame firstFrame;
};

}  // namespace engine
