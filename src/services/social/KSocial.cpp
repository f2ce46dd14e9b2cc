/*
 * Packs the path and the three texts into one share request and passes the share sheet's result
 * straight back.
 */
#include "src/services/social/KSocial.h"

#include "sdk/share/ShareSheet.h"

namespace blockfall {

bool KSocial::ShareImage(const std::string& path, const std::string& title, const std::string& subject,
                         const std::string& text) {
    return sdk::ShareSheet::ShareFile({path, title, subject, text});
}

}  // namespace blockfall
