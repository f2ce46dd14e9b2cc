#pragma once
// Small helpers shared by the test suites.
#include <filesystem>
#include <random>
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed again with the object.
class TempDir {
public:
    TempDir() {
        std::random_device device;
        path = std::filesystem::temp_directory_path() / ("blockfall-test-" + std::to_string(device()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::string String() const { return path.string(); }

private:
    std::filesystem::path path;
};

}  // namespace testsupport
