#pragma once
// Owns the bytes of the level being played: reads and decompresses the level file once per
// Events.Progression.LoadLevel, and builds the level's scene objects from them when asked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "src/core/Events.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class LevelGenerator : public engine::Component {
public:
    // Turns of the level about the vertical axis, in degrees, by playthrough (index modulo 3).
    static constexpr float CHALLENGE_LEVEL_ROTATION = 45.0f;
    static constexpr float PLAYTHROUGH_LEVEL_ROTATIONS[3] = {45.0f, 22.5f, 67.5f};

    static inline LevelGenerator* instance = nullptr;

    ~LevelGenerator() override;

    void OnLoadLevel(const Events::Progression::LoadLevel& data);
    // Reads and decompresses the file of the level; a file that cannot be read or decompressed logs
    // its address, leaves no bytes (so no stale level is built in its place) and answers false.
    bool LoadLevelData(int type, int levelNumber);
    // The decoded level, placed at the origin, turned by GetLevelRotation() plus its own default
    // turn, hung under `parent` and only then activated; nullptr when there is nothing to build.
    engine::SceneObject* BuildCurrentLevel(engine::SceneObject* parent);
    // The decoded level's inactive root, not placed; nullptr (after an error line naming the file)
    // when no bytes are loaded or they cannot be decoded.
    engine::SceneObject* BuildCurrentLevelInternal();
    // Degrees: 45 in a challenge, else by the playthrough index of the common levels.
    float GetLevelRotation() const;
    // "SerializedLevels/SerializedLevel0007.lvl" and so on; nullopt for a type outside 0..2.
    static std::optional<std::string> GetSerializedLevelAddress(int type, int levelNumber);
    static std::string FormatLevelNumber(int levelNumber);

    int loadedLevelType = -1;  // a LevelType
    int loadedLevelNumber = -1;
    std::vector<uint8_t> loadedLevelData;  // decompressed; empty when the last load failed

protected:
    void Awake() override;
    void Start() override;

private:
    std::string LoadedAddress() const;
};

}  // namespace blockfall
