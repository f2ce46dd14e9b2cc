// blockfall-icon ASSETS_DIR [OUTPUT_DIR]: paints the game's icon in the colours of the
// configuration in ASSETS_DIR and writes StreamingAssets/Icon.jpg (the share picture) and
// blockfall.png (the window and desktop icon) under OUTPUT_DIR (ASSETS_DIR when not given).
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/icon/IconPainter.h"

namespace {

constexpr int SHARE_PICTURE_SIZE = 512;  // pixels
constexpr int SHARE_PICTURE_QUALITY = 92;
constexpr int WINDOW_ICON_SIZE = 256;     // pixels: the largest size desktops ask of an application icon

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: blockfall-icon ASSETS_DIR [OUTPUT_DIR]\n";
        return 2;
    }
    const std::filesystem::path assets = argv[1];
    const std::filesystem::path output = argc == 3 ? std::filesystem::path(argv[2]) : assets;
    std::string error;
    icon::Palette palette;
    if (!icon::LoadPalette(assets, palette, error)) {
        std::cerr << "blockfall-icon: " << error << '\n';
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(output / "StreamingAssets", ec);
    if (ec) {
        std::cerr << "blockfall-icon: " << (output / "StreamingAssets").string() << ": " << ec.message() << '\n';
        return 1;
    }
    const std::filesystem::path sharePicture = output / "StreamingAssets" / "Icon.jpg";
    const std::filesystem::path windowIcon = output / "blockfall.png";
    if (!icon::WriteJpeg(icon::Paint(palette, SHARE_PICTURE_SIZE, false), sharePicture, SHARE_PICTURE_QUALITY, error) ||
        !icon::WritePng(icon::Paint(palette, WINDOW_ICON_SIZE, true), windowIcon, error)) {
        std::cerr << "blockfall-icon: " << error << '\n';
        return 1;
    }
    std::cout << sharePicture.string() << '\n' << windowIcon.string() << '\n';
    return 0;
}
