#include "engine/video/VideoPlayer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Texture.h"

namespace engine {
namespace {

constexpr const char* LOG_TAG = "Video";

}  // namespace

bool VideoPlayer::SetSource(const std::filesystem::path& path, std::string& error) {
    Stop();
    decoder.reset();
    hasNext = false;
    decoder = VideoDecoder::Open(path, error);
    if (!decoder) return false;
    EnsureTexture();
    return true;
}

void VideoPlayer::EnsureTexture() {
    if (!decoder) return;
    if (!texture || texture->GetWidth() != decoder->GetWidth() || texture->GetHeight() != decoder->GetHeight())
        texture = std::make_shared<Texture>(decoder->GetWidth(), decoder->GetHeight(), "Video");
    if (RawImage* image = GetComponent<RawImage>()) image->texture = texture;
}

void VideoPlayer::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (!texture) return;
    std::vector<uint8_t>& pixels = texture->EditPixels();
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
}

void VideoPlayer::Play() {
    if (!decoder) return;
    Stop();
    clock = 0.0;
    lastTime = 0.0;
    picturesShown = 0;
    loops = 0;
    playing = ReadNext();
}

void VideoPlayer::Stop() {
    playing = false;
    if (!decoder) return;
    std::string error;
    if (!decoder->Rewind(error)) {
        Log::Error(error, LOG_TAG);
        decoder.reset();
    }
    hasNext = false;
}

bool VideoPlayer::ReadNext() {
    std::string error;
    VideoDecoder::Result result = decoder->ReadFrame(next, error);
    if (result == VideoDecoder::Result::END && isLooping && picturesShown > 0) {
        // A pass lasts until its last picture's time is over: the clock carries on into the next
        // pass, a little below zero while the last picture still has its time on screen.
        clock -= lastTime + decoder->GetFrameDuration();
        lastTime = 0.0;
        ++loops;
        if (!decoder->Rewind(error))
            result = VideoDecoder::Result::ERROR;
        else
            result = decoder->ReadFrame(next, error);
    }
    if (result == VideoDecoder::Result::ERROR) Log::Error(decoder->GetPath().string() + ": " + error, LOG_TAG);
    hasNext = result == VideoDecoder::Result::FRAME;
    if (hasNext) lastTime = next.time;
    return hasNext;
}

void VideoPlayer::Update() {
    if (!playing || !decoder) return;
    clock += GetWorld().GetTime().unscaledDeltaTime;
    bool due = false;
    VideoDecoder::Frame shown;
    for (int i = 0; i < MAX_PICTURES_PER_FRAME && hasNext && next.time <= clock; ++i) {
        std::swap(shown, next);
        due = true;
        if (!ReadNext()) {
            playing = false;  // the end of a video that does not loop, or a failure (logged)
            break;
        }
    }
    // Behind by more pictures than one frame may decode: carry on from the next one rather than race.
    if (hasNext && next.time < clock - decoder->GetFrameDuration()) clock = next.time;
    if (due) ShowPicture(shown);
}

void VideoPlayer::ShowPicture(const VideoDecoder::Frame& picture) {
    EnsureTexture();
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    const size_t row = static_cast<size_t>(width) * 4;
    if (picture.rgba.size() < row * height) return;
    std::vector<uint8_t>& pixels = texture->EditPixels();
    // The texture's rows go from the bottom, the decoder's from the top.
    for (int y = 0; y < height; ++y)
        std::copy_n(picture.rgba.data() + static_cast<size_t>(y) * row, row,
                    pixels.data() + static_cast<size_t>(height - 1 - y) * row);
    ++picturesShown;
}

void VideoPlayer::OnDestroy() {
    decoder.reset();
}

}  // namespace engine
