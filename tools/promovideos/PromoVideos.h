#pragma once
// The packaged cross-promotion videos, painted frame by frame in code and encoded with the
// game's own recorder: a short seamless loop per default ad of TesselConfig.json.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace promovideos {

struct Video {
    const char* fileName;  // the ad id, as the cache and the packaged folder name it
    int width, height;     // pixels
    int fps;
    int frames;  // one loop
    void (*paint)(int frame, int width, int height, std::vector<uint8_t>& rgba);
};

// Every video the generator makes, in a fixed order.
std::span<const Video> AllVideos();
// One picture of `video` as RGBA rows from the top.
std::vector<uint8_t> Paint(const Video& video, int frame);
// Encodes `video` into `folder`/fileName; false with the reason in `error`.
bool Write(const Video& video, const std::filesystem::path& folder, std::string& error);

}  // namespace promovideos
