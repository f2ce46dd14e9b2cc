/*
 * Paints short looping videos pixel by pixel and encodes them into files. A table ties each file
 * name to its size, frame rate, length and paint function. Write goes through the frame numbers of
 * one entry, Paint gives each a fresh buffer and calls the entry's function, and the result goes
 * to the recorder. The painters work out the picture from the frame number alone and keep nothing
 * between frames, so any frame can be painted by itself. They draw only through Fill, which clips
 * to the picture.
 */
#include "tools/promovideos/PromoVideos.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/VideoRecorder.h"

namespace promovideos {
namespace {

constexpr int WIDTH = 320;  // the panel's 16:9 picture
constexpr int HEIGHT = 180;
constexpr int FPS = 15;
// PaintColorRush divides by this to close its loop. The tower's eight drops of five frames end at
// frame 39, leaving frames 40 to 44 with the tower complete; fewer than 40 frames would cut it
// short.
constexpr int FRAMES = 45;  // three seconds a loop

struct Rgb {
    uint8_t r, g, b;
};

// Fills the rectangle from x0, y0 up to but not including x1, y1, fully opaque. Clamping lets
// callers pass shapes partly or wholly outside the picture; an empty or reversed range paints
// nothing.
void Fill(std::vector<uint8_t>& rgba, int width, int height, int x0, int y0, int x1, int y1, Rgb colour) {
    x0 = std::clamp(x0, 0, width), x1 = std::clamp(x1, 0, width);
    y0 = std::clamp(y0, 0, height), y1 = std::clamp(y1, 0, height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = 255;
        }
}

// Blocks drop one after another onto a swaying tower under a sky, then the loop starts again.
void PaintTowerStack(int frame, int width, int height, std::vector<uint8_t>& rgba) {
    for (int y = 0; y < height; ++y) {
        // Runs from 0 at the top to just under 255 at the bottom. Row 90 of 180 gives 127, and so
        // red 154 and green 199.
        const int t = y * 255 / height;
        const Rgb sky{static_cast<uint8_t>(110 + t * 90 / 255), static_cast<uint8_t>(170 + t * 60 / 255), 255};
        Fill(rgba, width, height, 0, y, width, y + 1, sky);
    }
    // Eight blocks of 18 on 24 rows of ground take 168 of the 180 rows, so the top block rests at
    // row 12. More or taller blocks would leave the picture.
    constexpr int GROUND = 24, BLOCK_W = 64, BLOCK_H = 18, DROP_FRAMES = 5, BLOCKS = 8;
    Fill(rgba, width, height, 0, height - GROUND, width, height, {86, 168, 92});
    constexpr std::array<Rgb, 4> COLOURS{{{235, 87, 87}, {242, 201, 76}, {47, 128, 237}, {155, 81, 224}}};
    for (int k = 0; k < BLOCKS; ++k) {
        const int start = k * DROP_FRAMES;
        // Later blocks start later still, so the first one not yet due ends the loop.
        if (frame < start) break;
        const int restY = height - GROUND - (k + 1) * BLOCK_H;
        // Counts the current frame, so a block has moved by its first frame and rests on its
        // fifth. The first block, resting at row 138, is drawn at 27, 55, 82, 110 and 138, then
        // stays there.
        const int fallen = std::min(frame - start + 1, DROP_FRAMES);
        const int y = restY * fallen / DROP_FRAMES;
        // A fixed scatter of -20 to 20 pixels that depends only on k, so a block keeps its column
        // in every frame. In a 320-wide picture the first three stand at 108, 145 and 141.
        const int x = width / 2 - BLOCK_W / 2 + (k * 37) % 41 - 20;
        Fill(rgba, width, height, x, y, x + BLOCK_W, y + BLOCK_H, COLOURS[k % COLOURS.size()]);
        Fill(rgba, width, height, x, y + BLOCK_H - 3, x + BLOCK_W, y + BLOCK_H, {40, 40, 60});  // its shadow line
    }
}

// Colour bands rush to the left under a white ball bouncing across them; one loop moves them one period.
void PaintColorRush(int frame, int width, int height, std::vector<uint8_t>& rgba) {
    constexpr std::array<Rgb, 6> BANDS{
        {{255, 94, 98}, {255, 176, 59}, {255, 230, 90}, {90, 214, 120}, {70, 160, 255}, {170, 110, 255}}};
    constexpr int BAND = 30;
    // Six bands of 30 make a period of 180 pixels, or 4 pixels a frame. Frame 45 would shift by
    // 180 and look like frame 0, so the loop has no jump.
    const int shift = frame * BAND * static_cast<int>(BANDS.size()) / FRAMES;
    for (int x = 0; x < width; ++x) {
        const int band = ((x + shift) / BAND) % static_cast<int>(BANDS.size());
        Fill(rgba, width, height, x, 0, x + 1, height, BANDS[band]);
    }
    const double phase = 2.0 * M_PI * frame / FRAMES;
    const int cx = width / 2 + static_cast<int>(std::lround(80.0 * std::sin(phase)));
    // The absolute cosine repeats twice in a loop, giving two bounces for each swing from side to
    // side. The centre stays between rows 45 and 90 of 180.
    const int cy = height / 2 - static_cast<int>(std::lround(45.0 * std::abs(std::cos(phase))));
    constexpr int RADIUS = 22;
    for (int y = cy - RADIUS; y <= cy + RADIUS; ++y)
        for (int x = cx - RADIUS; x <= cx + RADIUS; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= RADIUS * RADIUS)
                Fill(rgba, width, height, x, y, x + 1, y + 1, {255, 255, 255});
}

constexpr std::array<Video, 2> VIDEOS{{
    {"TowerStack.mp4", WIDTH, HEIGHT, FPS, FRAMES, PaintTowerStack},
    {"ColorRush.mp4", WIDTH, HEIGHT, FPS, FRAMES, PaintColorRush},
}};

}  // namespace

// The span refers to a constant array of static storage, so it stays valid for the whole run.
std::span<const Video> AllVideos() {
    return VIDEOS;
}

// The buffer must have its full size before the call, as Fill writes into it without growing it.
std::vector<uint8_t> Paint(const Video& video, int frame) {
    std::vector<uint8_t> rgba(static_cast<size_t>(video.width) * video.height * 4, 255);
    video.paint(frame, video.width, video.height, rgba);
    return rgba;
}

// Open is handed `error` for its own reason; the later failures are worded here. Finish comes
// after the last frame, and its result counts too: encoding every frame isn't enough for success.
bool Write(const Video& video, const std::filesystem::path& folder, std::string& error) {
    std::unique_ptr<engine::VideoRecorder> recorder =
        engine::VideoRecorder::Open(folder / video.fileName, video.width, video.height, video.fps, error);
    if (!recorder) return false;
    for (int frame = 0; frame < video.frames; ++frame)
        if (!recorder->AddFrame(Paint(video, frame))) {
            error = std::string(video.fileName) + ": frame " + std::to_string(frame) + " did not encode";
            return false;
        }
    if (!recorder->Finish()) {
        error = std::string(video.fileName) + ": the file could not be finished";
        return false;
    }
    return true;
}

}  // namespace promovideos
