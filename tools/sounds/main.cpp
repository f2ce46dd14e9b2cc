// blockfall-sounds OUTPUT_DIR: synthesises the game's sound effects as 16-bit WAV files.
#include <filesystem>
#include <iostream>

#include "tools/sounds/Sounds.h"

// Exits with 2 for a wrong argument count and 1 when the folder or a file fails; the first failure
// ends the run, leaving earlier files in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: blockfall-sounds OUTPUT_DIR\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // An existing folder leaves ec clear, so the tool can be rerun on the same directory.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::cerr << "blockfall-sounds: " << folder.string() << ": " << ec.message() << '\n';
        return 1;
    }
    for (const sounds::Recipe& recipe : sounds::AllRecipes()) {
        const sounds::Signal signal = recipe.render();
        std::string error;
        if (!sounds::WriteWav(signal, folder / recipe.fileName, error)) {
            std::cerr << "blockfall-sounds: " << error << '\n';
            return 1;
        }
        // Reached only after a successful write, so stdout lists just the finished files.
        std::cout << recipe.fileName << ' ' << signal.Seconds() << " s\n";
    }
    return 0;
}
