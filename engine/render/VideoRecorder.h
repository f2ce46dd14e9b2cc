#pragma once
// Encodes frames to a video file with FFmpeg's libraries: H.264 (or FFmpeg's "mpeg4" codec where no H.264
// encoder is built in) in a container chosen by the file's name, at a fixed frame rate. Frames
// are RGBA rows from the top; an odd width or height loses its last column or row. Finish (or
// the destructor) drains the encoder and writes the trailer, so the file plays.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace engine {

class VideoRecorder {
public:
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Opens `path` for frames of `width` × `height` at `fps`; null with `error` on failure.
    static std::unique_ptr<VideoRecorder> Open(const std::filesystem::path& path, int width, int height, int fps,
                                               std::string& error);

    // Encodes one frame of the size given at Open; false (logged once) when encoding fails.
    bool AddFrame(std::span<const uint8_t> rgba);
    // Drains the encoder and closes the file; later calls do nothing. False when writing failed.
    bool Finish();

    int GetWidth() const { return sourceWidth; }
    int GetHeight() const { return sourceHeight; }
    int GetFps() const { return fps; }
    long GetFrameCount() const { return frameCount; }  // frames encoded so far
    const std::string& GetCodecName() const { return codecName; }

private:
    struct Impl;
    VideoRecorder() = default;

    std::unique_ptr<Impl> impl;
    int sourceWidth = 0, sourceHeight = 0, fps = 30;
    long frameCount = 0;
    std::string codecName;
    bool failed = false;
};

}  // namespace engine
