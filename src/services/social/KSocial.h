#pragma once
// The platform share sheet, as the game calls it.
#include <string>

namespace blockfall {

class KSocial {
public:
    // Opens the share sheet with one file, a title, a subject and a text; false when nothing was shared.
    static bool ShareImage(const std::string& path, const std::string& title, const std::string& subject,
                           const std::string& text);
};

}  // namespace blockfall
