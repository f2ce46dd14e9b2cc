#pragma once
// The desktop stand-in for the phone's share sheet: the shared text goes to the clipboard when a
// video subsystem is up, and the last share is kept (file, title, subject, text) and logged, so a
// headless run or a test can read what would have been shared. Like the phone's, it refuses a
// file that isn't there.
#include <filesystem>
#include <optional>
#include <string>

namespace sdk {

class ShareSheet {
public:
    struct Share {
        std::filesystem::path file;
        std::string title;
        std::string subject;
        std::string text;
    };

    // Shares one file with a title, a subject and a text; false, with an error logged, when the
    // file can't be read (nothing is shared then).
    static bool ShareFile(const Share& share);
    static const std::optional<Share>& GetLastShare();
    static int GetShareCount();
};

}  // namespace sdk
