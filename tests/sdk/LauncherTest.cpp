// The desktop URL handler stand-in: what reaches the opener program, and what never does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "sdk/launcher/Launcher.h"
#include "tests/services/social/SocialTestSupport.h"

using sdk::Launcher;

namespace {

// The tests hand links to Launcher's static functions and compare the result with what a
// RecordingOpener, in place of the desktop's opener program, was started with. Refusals and failed
// starts are also counted in the captured log.
TEST(LauncherTest, TheLinkReachesTheOpenerAsOneArgumentWithoutAShell) {
    socialtest::RecordingOpener opener;
    const std::filesystem::path marker = opener.Folder() / "ran";
    // Would run `touch` if anything on the way read the link as shell text.
    const std::string link = "https://example.com/a?x=1&y=$(touch${IFS}" + marker.string() + ");'q'|#";
    ASSERT_TRUE(Launcher::OpenLink(link));
    // One call with one argument, equal to the link character for character. The link writes its
    // blank as ${IFS}, which a shell would expand, because a link with a real space is refused
    // before it reaches the opener.
    EXPECT_EQ(opener.Calls(), (std::vector<std::vector<std::string>>{{link}}));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(LauncherTest, OnlyWebStoreAndSocialLinksAreHandedOver) {
    socialtest::RecordingOpener opener;
    for (const char* link : {"https://example.com", "HTTP://example.com/x", "market://details?id=a.b",
                             "myket://comment?id=a.b", "bazaar://details?id=a.b", "instagram://user?username=x"})
        EXPECT_TRUE(Launcher::IsAllowedLink(link)) << link;

    engine::LogCapture log;
    for (const char* link : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "smb://host/share",
                             "-e https://example.com", "https://exa mple.com", "https://example.com/\n",
                             "https://example.com/\t", "https:", "https:///etc/passwd", "http:example.com",
                             "market:", "://example.com", "xdg-open"}) {
        // Among the refused are a link that begins like a command-line option, links with blanks
        // or control characters, and web links without a host. Each of the 15 must log exactly one
        // error.
        EXPECT_FALSE(Launcher::OpenLink(link)) << link;
    }
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 15u);
    EXPECT_TRUE(opener.Calls().empty());
}

TEST(LauncherTest, AMissingOpenerIsReportedAsAFailure) {
    socialtest::RecordingOpener opener;
    // Points the launcher at a program that does not exist, so the link passes the scheme check
    // and the failure comes from starting the program.
    sdk::Launcher::SetSettings({(opener.Folder() / "no-such-opener").string(), {}});
    engine::LogCapture log;
    EXPECT_FALSE(Launcher::OpenLink("https://example.com"));
    // Fatal on purpose: the next line reads the first message, which must exist.
    ASSERT_EQ(log.Messages(engine::LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Messages(engine::LogLevel::Error)[0].find("Could not start"), std::string::npos);
}

TEST(LauncherTest, IntentsStartOnlyForInstalledPackages) {
    // The list names the packages that count as installed.
    socialtest::RecordingOpener opener({"ir.mservices.market"});
    EXPECT_TRUE(Launcher::HasLaunchIntent("ir.mservices.market"));
    EXPECT_FALSE(Launcher::HasLaunchIntent("com.farsitel.bazaar"));
    EXPECT_FALSE(Launcher::HasLaunchIntent(""));
    engine::LogCapture log;
    EXPECT_TRUE(Launcher::StartActivity({sdk::Intent::Action::VIEW, "myket://details?id=a", "ir.mservices.market"}));
    // The bazaar scheme is an allowed one, so this is refused for its missing package and not for
    // its link.
    EXPECT_FALSE(Launcher::StartActivity({sdk::Intent::Action::VIEW, "bazaar://details?id=a", "com.farsitel.bazaar"}));
    EXPECT_EQ(opener.Links(), (std::vector<std::string>{"myket://details?id=a"}));
}

}  // namespace
