// The local-notifications stand-in keeps its list in a state file: a frame's changes cost one write,
// and none is lost when the stand-in closes before its next update.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "sdk/notifications/LocalNotifications.h"
#include "tests/TestSupport.h"

using sdk::notifications::LocalNotifications;
using testsupport::TempDir;
using sdk::notifications::Notification;
using sdk::notifications::NotificationsSdkSettings;

namespace {

constexpr int LEVEL_START_SCHEDULES = 7;  // what a level start plans at once
const std::chrono::sys_seconds NOW{std::chrono::seconds(1'800'000'000)};

NotificationsSdkSettings Quiet() {
    NotificationsSdkSettings settings;
    settings.desktop = false;
    return settings;
}

std::unique_ptr<LocalNotifications> Open(const std::filesystem::path& file) {
    auto package = std::make_unique<LocalNotifications>(Quiet(), file);
    package->RegisterChannel({"default", "Default", "", 3});
    return package;
}

void ScheduleLevelStart(LocalNotifications& package) {
    for (int i = 0; i < LEVEL_START_SCHEDULES; ++i) {
        Notification n;
        n.id = 100 + i;
        n.channel = "default";
        n.title = "Come back";
        n.fireTime = NOW + std::chrono::hours(24 * (i + 1));
        ASSERT_TRUE(package.Schedule(n));
    }
}

}  // namespace

TEST(LocalNotificationsTest, AFramesSchedulesAreWrittenOnceAtItsUpdate) {
    TempDir dir;
    const std::filesystem::path file = dir.Path() / LocalNotifications::STATE_FILE;
    auto package = Open(file);
    ScheduleLevelStart(*package);
    EXPECT_FALSE(std::filesystem::exists(file)) << "no write per schedule";
    package->Update(NOW);
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto written = std::filesystem::last_write_time(file);
    package->Update(NOW);  // nothing changed: nothing written
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    EXPECT_EQ(Open(file)->GetPending().size(), static_cast<size_t>(LEVEL_START_SCHEDULES));

    // Changed and closed before the next update: the close writes it.
    package->CancelScheduled(100);
    package.reset();
    EXPECT_EQ(Open(file)->GetPending().size(), static_cast<size_t>(LEVEL_START_SCHEDULES - 1));
}
