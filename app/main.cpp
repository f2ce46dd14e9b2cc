// blockfall: plays the game in a window, or headless for tests and bots.
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/platform/Window.h"
#include "app/TerminationSignal.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<blockfall::CommandLine> options = blockfall::CommandLine::Parse(args, error);
    if (!options) {
        std::cerr << "blockfall: " << error << "\n" << blockfall::CommandLine::Usage();
        return 2;
    }
    if (options->help) {
        std::cout << blockfall::CommandLine::Usage();
        return 0;
    }
    if (options->version) {
        std::cout << "blockfall " << BLOCKFALL_VERSION << "\n";
        return 0;
    }
    blockfall::TerminationSignal::Install();
    blockfall::Game game(*options, &std::cout);
    if (!game.IsReady()) {
        std::cerr << "blockfall: " << game.Error() << "\n";
        // A second launch from the desktop has no terminal to read: it says so in a box.
        if (game.IsFolderInUse() && !options->headless) {
            std::string message = game.Error();
            if (!message.empty()) message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
            engine::Window::ShowErrorMessage("Blockfall is already running", message + ".");
        }
        return 1;
    }
    const int status = game.Run(std::cout);
    if (status != 0) std::cerr << "blockfall: " << game.Error() << "\n";
    return status;
}
