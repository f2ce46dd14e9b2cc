#pragma once
// The run score and the high score (score.bin). Points arrive as Events.Progression.AddScore and are
// multiplied by a factor that rises with the common level number; the run score survives wins,
// falls to zero at a fail unless the player revives, goes back to where it stood at the level's
// start when the try is abandoned (a restart), and nothing changes during a challenge.
#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"

namespace blockfall {

class GameSave;

class ScoreManager : public engine::Component {
public:
    static constexpr const char* SAVE_FILE_NAME = "score.bin";
    static constexpr int SAVE_FILE_VERSION = 0;

    // score.bin after its version, in file order.
    struct SaveData {
        int score = 0;
        int highscore = 0;

        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline ScoreManager* instance = nullptr;

    ~ScoreManager() override;

    // The loading step: loads score.bin.
    void Init();
    void Load();
    void Save() const;

    int GetScore() const { return score; }
    int GetHighscore() const { return highscore; }
    int GetScoreMultiplier() const { return scoreMultiplier; }
    // The failed run reached the high score (and scored something).
    bool IsHighscore() const { return scoreBeforeFail > 0 && scoreBeforeFail >= highscore; }
    // The factor for common level `levelNumber`: one step per level to 10, then ever sparser.
    static int ComputeScoreMultiplier(int levelNumber);

    int score = 0;
    int highscore = 0;
    int scoreBeforeFail = 0;
    int scoreMultiplier = 1;

protected:
    void Awake() override;
    void Start() override;

private:
    void OnStart();
    void OnAddScore(int count);
    void OnWin();
    void OnFail();
    void OnRevive();
    void OnGameSceneEnd();

    // `score` when the level being played was started: what an abandoned try returns to.
    int scoreAtTryStart = 0;
};

}  // namespace blockfall
