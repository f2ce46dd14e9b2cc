#pragma once
// A recorder standing in for the desktop's URL handler, and scopes that set the target store and
// the review stand-in for one test and put them back afterwards.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/launcher/Launcher.h"
#include "sdk/review/InAppReview.h"
#include "src/core/App.h"
#include "tests/TestSupport.h"

namespace socialtest {

// Points the launcher at a script that appends its argument count and arguments to a file.
class RecordingOpener {
public:
    explicit RecordingOpener(std::vector<std::string> installedPackages = {})
        : previous(sdk::Launcher::GetSettings()) {
        script = dir.Path() / "opener.sh";
        record = dir.Path() / "calls.txt";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << record.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        sdk::Launcher::SetSettings({script.string(), std::move(installedPackages)});
    }
    ~RecordingOpener() {
        sdk::Launcher::ReapOpeners(true);
        sdk::Launcher::SetSettings(previous);
    }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    // Every opener run so far, each as its argument list; waits for running openers first.
    std::vector<std::vector<std::string>> Calls() const {
        sdk::Launcher::ReapOpeners(true);
        std::vector<std::vector<std::string>> calls;
        std::ifstream in(record);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string>& call = calls.emplace_back();
            for (int count = std::stoi(line); count > 0 && std::getline(in, line); --count) call.push_back(line);
        }
        return calls;
    }
    // The one link of each call.
    std::vector<std::string> Links() const {
        std::vector<std::string> links;
        for (const auto& call : Calls()) {
            if (call.size() == 1) {
                links.push_back(call[0]);
                continue;
            }
            std::string many = "<";  // built up in steps: gcc 12 misreads "<" + std::string as an overlap
            many += std::to_string(call.size());
            many += " arguments>";
            links.push_back(std::move(many));
        }
        return links;
    }
    const std::filesystem::path& Folder() const { return dir.Path(); }

private:
    testsupport::TempDir dir;
    std::filesystem::path script;
    std::filesystem::path record;
    sdk::LauncherSettings previous;
};

// Sets the target store and the review stand-in's settings while alive.
class StoreScope {
public:
    explicit StoreScope(blockfall::Store store, sdk::InAppReviewSettings review = {})
        : previousConfig(blockfall::App::currentConfig), previousReview(sdk::InAppReview::GetSettings()) {
        blockfall::App::currentConfig.targetStore = store;
        sdk::InAppReview::SetSettings(std::move(review));
    }
    ~StoreScope() {
        blockfall::App::currentConfig = previousConfig;
        sdk::InAppReview::SetSettings(previousReview);
    }
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;

private:
    blockfall::AppConfig previousConfig;
    sdk::InAppReviewSettings previousReview;
};

}  // namespace socialtest
