/*
 * Checks a share, remembers it with a running count and copies its text to the clipboard through
 * SDL. The last share and the count belong to the process, and the getters expose them.
 */
#include "sdk/share/ShareSheet.h"

#include <SDL.h>

#include <system_error>

#include "engine/core/Log.h"

namespace sdk {
namespace {

constexpr const char* LOG_CONTEXT = "ShareSheet";

std::optional<ShareSheet::Share> lastShare;
int shareCount = 0;

}  // namespace

bool ShareSheet::ShareFile(const Share& share) {
    std::error_code ec;
    // With the error code, a path that can't be examined counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(share.file, ec)) {
        engine::Log::Error("Nothing shared: " + share.file.string() + " is not a file", LOG_CONTEXT);
        return false;
    }
    lastShare = share;
    ++shareCount;
    // SDL's clipboard needs the video subsystem. Without it, or when copying fails, the share
    // still succeeds.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (SDL_SetClipboardText(share.text.c_str()) == 0)
            engine::Log::Info("Share text copied to the clipboard", LOG_CONTEXT);
        else
            engine::Log::Warning(std::string("Share text could not be copied to the clipboard: ") + SDL_GetError(),
                                 LOG_CONTEXT);
    }
    engine::Log::Info("Shared \"" + share.title + "\" with " + share.file.string() + ":\n" + share.text, LOG_CONTEXT);
    return true;
}

const std::optional<ShareSheet::Share>& ShareSheet::GetLastShare() { return lastShare; }

int ShareSheet::GetShareCount() { return shareCount; }

}  // namespace sdk
