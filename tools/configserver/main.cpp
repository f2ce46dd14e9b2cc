// blockfall-config-server --root DIR --port N [--delay-ms MS] [--config-status CODE] [--cut-downloads]
// Serves DIR/configs.json at /configs and DIR/videos/* at /videos/ on 127.0.0.1 for the game's
// cross-promotion (run the game with --crosspromo-server http://127.0.0.1:N).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/configserver/ConfigServer.h"

namespace {

// A signal handler receives only the signal's number, so the server has to be reached through a
// global.
blockfall::tools::ConfigServer* running = nullptr;

void OnSignal(int) {
    if (running) running->Stop();
}

int Usage() {
    std::fprintf(stderr,
                 "usage: blockfall-config-server --root DIR --port N [--delay-ms MS] [--config-status CODE] "
                 "[--cut-downloads]\n");
    return 2;
}

// Takes the whole text as a decimal number from low to high; value is left alone on failure. "80x"
// fails at the x and "" because no digit was read. A number too large for long is clamped by
// strtol and then falls outside the range.
bool ParseInt(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || end == text || parsed < low || parsed > high) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    // A port of -1 means none was given; a status of 0 serves the file.
    int port = -1, delay = 0, status = 0;
    bool cut = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value matches no branch that needs one and ends in Usage.
        const bool hasValue = i + 1 < argc;
        if (arg == "--root" && hasValue) root = argv[++i];
        else if (arg == "--port" && hasValue) { if (!ParseInt(argv[++i], 1, 65535, port)) return Usage(); }
        else if (arg == "--delay-ms" && hasValue) { if (!ParseInt(argv[++i], 0, 600000, delay)) return Usage(); }
        else if (arg == "--config-status" && hasValue) { if (!ParseInt(argv[++i], 100, 599, status)) return Usage(); }
        else if (arg == "--cut-downloads") cut = true;
        else return Usage();
    }
    if (root.empty() || port < 0) return Usage();
    blockfall::tools::ConfigServer server(root);
    server.SetDelayMilliseconds(delay);
    server.SetConfigStatus(status);
    server.SetCutDownloads(cut);
    server.SetLogRequests(true);
    // Set before the handlers are installed, so they find the server from the first signal on.
    running = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("Serving %s on http://%s:%d\n", root.c_str(), blockfall::tools::ConfigServer::HOST, port);
    // Flushed now because Run blocks, and a piped output would otherwise hold the line back.
    std::fflush(stdout);
    if (!server.Run(port)) {
        std::fprintf(stderr, "blockfall-config-server: cannot listen on %s:%d\n", blockfall::tools::ConfigServer::HOST, port);
        return 1;
    }
    return 0;
}
