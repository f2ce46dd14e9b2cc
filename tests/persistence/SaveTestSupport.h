#pragma once
// A throwaway persistent data folder and a small world with the save writer, for the save-file,
// progression and economy suites.
#include <chrono>
#include <filesystem>
#include <thread>
#include <initializer_list>
#include <optional>
#include <string>

#include "engine/files/Files.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/GameSaveManager.h"
#include "tests/TestSupport.h"

namespace savetest {

constexpr float FRAME = 1.0f / 60.0f;

inline blockfall::SaveBytes Bytes(std::initializer_list<int> values) {
    blockfall::SaveBytes bytes;
    for (int value : values) bytes.push_back(static_cast<unsigned char>(value));
    return bytes;
}

inline blockfall::SaveBytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Points the persistent data folder at a fresh temporary folder while alive.
class DataFolder {
public:
    DataFolder() : previous(engine::Paths::Current()) {
        engine::Paths paths = previous;
        paths.persistentData = dir.Path();
        paths.config = dir.Path() / "config";
        engine::Paths::SetCurrent(paths);
    }
    ~DataFolder() { engine::Paths::SetCurrent(previous); }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::filesystem::path& Root() const { return dir.Path(); }
    std::filesystem::path Saves() const { return dir.Path() / blockfall::GameSave::SAVES_FOLDER; }
    std::filesystem::path File(const std::string& name) const { return Saves() / name; }
    void Put(const std::string& name, const blockfall::SaveBytes& bytes) const {
        std::filesystem::create_directories(Saves());
        std::string error;
        engine::WriteFileAtomically(File(name), std::string(bytes.begin(), bytes.end()), error);
    }
    std::optional<blockfall::SaveBytes> Get(const std::string& name) const {
        std::optional<std::string> text = engine::ReadFile(File(name));
        if (!text) return std::nullopt;
        return blockfall::SaveBytes(text->begin(), text->end());
    }
    bool Has(const std::string& name) const { return std::filesystem::exists(File(name)); }

private:
    testsupport::TempDir dir;
    engine::Paths previous;
};

// A world holding the buses and the save writer on one "Managers" object; more managers are added
// to it by the suites. Without a loading queue every manager initialises when it starts.
class SaveWorld {
public:
    SaveWorld() {
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
        managers = &world.CreateObject("Managers");
        managers->AddComponent<blockfall::EventManager>();
        managers->AddComponent<blockfall::MessageManager>();
        saves = managers->AddComponent<blockfall::GameSaveManager>();
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(FRAME);
    }
    // Runs frames until every queued file is on disk (the writer thread takes real time).
    bool RunUntilSaved(std::chrono::seconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            world.RunFrame(FRAME);
            if (saves->IsIdle()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    template <class T>
    void Raise(const T& record) {
        blockfall::EventManager::instance->Call(record);
    }
    template <class T>
    void Raise() {
        blockfall::EventManager::instance->Call<T>();
    }

    engine::World world;
    engine::SceneObject* managers = nullptr;
    blockfall::GameSaveManager* saves = nullptr;
};

}  // namespace savetest
