// Replays the fuzz targets' committed inputs through the same entry functions the libFuzzer
// programs call: every input that once crashed a parser (fuzz/regressions/<target>/) and every seed
// (fuzz/corpus/<target>/), so builds without libFuzzer (gcc, the sanitizer build) check them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "fuzz/FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

fs::path FuzzFolder() { return fs::path(BLOCKFALL_SOURCE_ASSETS).parent_path() / "fuzz"; }

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().filename() != ".gitkeep") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

int Replay(const blockfall::fuzz::Target& target, const fs::path& folder) {
    int replayed = 0;
    for (const fs::path& file : FilesIn(folder)) {
        SCOPED_TRACE(file.string());
        const std::optional<std::string> bytes = engine::ReadFile(file);
        EXPECT_TRUE(bytes.has_value());
        if (!bytes) continue;
        target.entry({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
        ++replayed;
    }
    return replayed;
}

TEST(FuzzRegressionTest, EveryTargetHasSeedsAndReplaysThemAndItsCrashInputs) {
    engine::LogCapture quiet;  // refused inputs log errors by design
    for (const blockfall::fuzz::Target& target : blockfall::fuzz::Targets()) {
        SCOPED_TRACE(std::string(target.name));
        EXPECT_GT(Replay(target, FuzzFolder() / "corpus" / target.name), 0) << "no seeds for this target";
        Replay(target, FuzzFolder() / "regressions" / target.name);
    }
}

}  // namespace
