// blockfall-promo-videos OUTPUT_DIR: paints and encodes the packaged cross-promotion videos.
#include <filesystem>
#include <iostream>

#include "engine/core/Log.h"
#include "tools/promovideos/PromoVideos.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: blockfall-promo-videos OUTPUT_DIR\n";
        // Wrong usage exits with 2, a failure while working with 1.
        return 2;
    }
    engine::Log::SetMinimumStderrLevel(engine::LogLevel::Warning);
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // This form reports through `ec` instead of throwing; a folder that already exists is no
    // error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::cerr << "blockfall-promo-videos: " << folder.string() << ": " << ec.message() << '\n';
        return 1;
    }
    // The first failure ends the run; videos finished before it stay in the folder.
    for (const promovideos::Video& video : promovideos::AllVideos()) {
        std::string error;
        if (!promovideos::Write(video, folder, error)) {
            std::cerr << "blockfall-promo-videos: " << error << '\n';
            return 1;
        }
        std::cout << video.fileName << ' ' << std::filesystem::file_size(folder / video.fileName, ec) << " bytes\n";
    }
    return 0;
}
