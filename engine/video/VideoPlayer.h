#pragma once
// Plays a video file into a texture, on the frame loop: each frame its clock moves on by the
// frame's unscaled time and the last picture that fell due is copied into the texture, which
// the RawImage on the same object draws. Looping starts the file over when it ends. Headless,
// the pictures are decoded all the same; nothing draws them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/video/VideoDecoder.h"

namespace engine {

class Texture;

class VideoPlayer final : public Component {
public:
    static constexpr int MAX_PICTURES_PER_FRAME = 8;  // a long frame skips ahead rather than decoding it all

    bool isLooping = true;

    // Stops what plays and opens `path`; false with the reason in `error`, and nothing to play.
    bool SetSource(const std::filesystem::path& path, std::string& error);
    // Starts from the first picture (again); does nothing without a source.
    void Play();
    // Stops and goes back to the start; the picture stays as it was.
    void Stop();
    // Fills the picture with one colour (the texture is made at the video's size if it is missing).
    void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    bool IsPlaying() const { return playing; }
    bool HasSource() const { return decoder != nullptr; }
    const std::shared_ptr<Texture>& GetTexture() const { return texture; }
    long GetPicturesShown() const { return picturesShown; }  // since the last Play
    int GetLoopCount() const { return loops; }               // times it started over since the last Play

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void EnsureTexture();
    void ShowPicture(const VideoDecoder::Frame& picture);
    bool ReadNext();  // into `next`, starting over at the end when looping; false when there is none

    std::unique_ptr<VideoDecoder> decoder;
    std::shared_ptr<Texture> texture;
    VideoDecoder::Frame next;
    bool hasNext = false;
    bool playing = false;
    double clock = 0.0;     // seconds into the current pass
    double lastTime = 0.0;  // time of the last picture read in this pass
    long picturesShown = 0;
    int loops = 0;
};

}  // namespace engine
