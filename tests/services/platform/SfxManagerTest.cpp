// Sound effects in the running game: the pool of eight sources, which one a new sound takes, the
// sound preference, and the shipped configs and sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "app/Game.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/scene/SceneObject.h"
#include "src/core/KRandom.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/StartupManager.h"
#include "src/persistence/Preferences.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "tests/TestSupport.h"

using namespace blockfall;

namespace {

// Boots a headless game on the silent audio driver, adds the chest room and idle configs to the
// sound manager, and plays sounds through it. Play returns a handle tied to one of the pooled
// sources, and the tests compare handles with the manager's busy and available lists to see who
// holds what. Sounds started without running a frame in between all compete for the pool, which is
// how the tests fill it. The config test at the end loads broken files directly and needs no game.
class SfxManagerTest : public ::testing::Test {
protected:
    testsupport::TempDir data;
    // Declared after the data directory, so it is destroyed first and the folder outlives the game
    // that uses it.
    std::unique_ptr<Game> game;
    SfxManager* sfx = nullptr;

    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment. It has to be set
        // before the game is created.
        setenv("SDL_AUDIODRIVER", engine::AudioDevice::SILENT_DRIVER, 0);
        // A fixed seed makes the random draws the same on every run.
        KRandom::Seed(1234);
        CommandLine options;
        options.headless = true;
        options.dataDir = data.String();
        game = std::make_unique<Game>(options);
        ASSERT_TRUE(game->IsReady()) << game->Error();
        // Waits up to 600 frames for startup and the first scene transition; a scene start frees
        // the sources and would cut the sounds of a test.
        ASSERT_TRUE(game->RunUntil([] { return StartupManager::initialized && SceneTransitionManager::instance &&
                                              !SceneTransitionManager::instance->IsTransitioning(); },
                                   600));
        ASSERT_NE(AudioManager::instance, nullptr);
        sfx = AudioManager::instance->Sfx();
        ASSERT_TRUE(sfx && sfx->IsInitialized());
        sfx->AddConfig(SfxConfig::LoadAsset(SfxConfig::CHEST_ROOM_ASSET));
        sfx->AddConfig(SfxConfig::LoadAsset(SfxConfig::IDLE_ASSET));
    }
    PlayingSoundEffect PlayTheme() {
        PlayingSoundEffect theme = sfx->Play("idle", "main");
        theme.SetLoop(true);
        return theme;
    }
    // Gives the source's position in the pool, or the pool's size if the handle's source is not in
    // it.
    int SourceIndex(const PlayingSoundEffect& handle) const {
        const auto& sources = sfx->GetSources();
        return static_cast<int>(std::find(sources.begin(), sources.end(), handle.source.Get()) - sources.begin());
    }
    // Rounds to the nearest frame at 60 a second: 0.12 s is 7.2 frames and runs 7, while 0.13 s is
    // 7.8 and runs 8.
    void RunSeconds(double seconds) { game->RunFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
};

TEST_F(SfxManagerTest, EveryNamedSoundOfTheShippedConfigsPlays) {
    struct Sound {
        const char* config;
        const char* id;
    };
    // Twelve sounds for eight sources with no frame between them, so the later ones take over busy
    // sources. Each handle is therefore checked right after its own Play.
    const Sound sounds[] = {{"default", "click"},          {"default", "win"},     {"default", "confetti-burst"},
                            {"default", "gem-pickup"},     {"chest-room", "key-pickup"}, {"chest-room", "key-collect"},
                            {"chest-room", "key"},         {"chest-room", "special"},    {"chest-room", "gem"},
                            {"idle", "main"},              {"idle", "hammer"},           {"idle", "confetti-burst"}};
    engine::LogCapture log;
    for (const Sound& sound : sounds) {
        const PlayingSoundEffect handle = sfx->Play(sound.config, sound.id);
        ASSERT_TRUE(handle.IsPlaying()) << sound.config << "/" << sound.id;
        EXPECT_EQ(handle.id, sound.id);
        EXPECT_GT(handle.clip->GetLength(), 0.05);
        const SoundEffect* effect = nullptr;
        for (const auto& config : sfx->GetConfigs())
            if (config->id == sound.config) effect = config->Get(sound.id);
        ASSERT_NE(effect, nullptr);
        // For the click this is 0.5 times 0.7, or 0.35.
        EXPECT_FLOAT_EQ(handle.volume, SfxManager::VOLUME_MULTIPLIER * effect->volume);
        for (const SoundEffect::Clip& clip : effect->clips) EXPECT_TRUE(clip.audioClip->IsLoaded()) << "preloaded";
    }
    EXPECT_TRUE(sfx->Play("click").IsPlaying()) << "by id alone from the default config";
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Messages(engine::LogLevel::Error).empty()) << log.Messages(engine::LogLevel::Error).front();
}

TEST_F(SfxManagerTest, TheNinthSoundOfAFrameTakesTheSourceOfTheFirstNonLoopingOne) {
    struct Case {
        bool themeFirst;        // the first sound is the looping idle theme
        int expectedSource;     // the source the ninth sound takes
    };
    // With the theme first, source 0 is looping and is passed over, so the ninth sound takes
    // source 1.
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.themeFirst);
        // Empties the pool, so the second case does not inherit the sounds of the first.
        sfx->StopAll();
        std::vector<PlayingSoundEffect> handles;
        if (c.themeFirst) handles.push_back(PlayTheme());
        while (handles.size() < SfxManager::SOURCE_COUNT) handles.push_back(sfx->Play("win"));
        EXPECT_TRUE(sfx->GetAvailableSources().empty());

        const PlayingSoundEffect ninth = sfx->Play("click");
        EXPECT_EQ(SourceIndex(ninth), c.expectedSource);
        EXPECT_EQ(sfx->GetBusySources().back(), ninth.source.Get()) << "moved to the end of the busy list";
        // Sources were handed out in order from an empty pool, so the handle at an index holds the
        // source with the same index.
        const PlayingSoundEffect& cut = handles[static_cast<size_t>(c.expectedSource)];
        EXPECT_FALSE(cut.IsValid()) << "the cut sound's handle lets go of the source";
        // The source now belongs to the ninth sound, so a stop through the old handle must not
        // reach it.
        sfx->Stop(cut);
        EXPECT_TRUE(ninth.IsPlaying()) << "stopping the old handle leaves the new sound alone";
        if (c.themeFirst) {
            EXPECT_TRUE(handles[0].IsPlaying()) << "the theme plays on";
        }
    }
}

TEST_F(SfxManagerTest, ALoopingThemeIsCutOnlyWhenEverySourceLoops) {
    const PlayingSoundEffect theme = PlayTheme();
    // Three clicks a frame for 60 frames make 180 plays, far more than the pool holds, so sources
    // are in constant demand while the theme must keep its own.
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 3; ++i) sfx->Play("click");
        game->RunFrame();
        ASSERT_TRUE(theme.IsPlaying()) << "frame " << frame;
    }
    sfx->StopAll();
    std::vector<PlayingSoundEffect> loops;
    // Fills all eight sources with loops, leaving no non-looping sound to cut.
    for (int i = 0; i < SfxManager::SOURCE_COUNT; ++i) loops.push_back(PlayTheme());
    const PlayingSoundEffect click = sfx->Play("click");
    EXPECT_EQ(SourceIndex(click), 0) << "with only loops busy, the first busy source gives way";
    EXPECT_FALSE(loops[0].IsPlaying());
    EXPECT_TRUE(loops[1].IsPlaying());
}

TEST_F(SfxManagerTest, WithSoundOffSoundsPlayAtVolumeZeroAndTheMixerIsAtMinus80) {
    engine::AudioMixer* mixer = sfx->GetMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetFloat(SfxManager::VOLUME_PARAMETER), 0.0f);
    const PlayingSoundEffect before = sfx->Play("win");
    // With the mixer at 0 nothing is taken away, and only the 0.5 multiplier shows.
    EXPECT_FLOAT_EQ(before.source->GetEffectiveVolume(), 0.5f);

    Preferences::instance->SetSound(false);
    // The mixer value is checked after a frame has run with the changed preference.
    game->RunFrame();
    EXPECT_EQ(mixer->GetFloat(SfxManager::VOLUME_PARAMETER), -80.0f);
    EXPECT_EQ(before.source->GetEffectiveVolume(), 0.0f) << "a sound already playing falls silent too";
    const PlayingSoundEffect muted = sfx->Play("click");
    // A sound started while the preference is off gets volume zero itself, apart from the mixer's
    // own setting.
    EXPECT_EQ(muted.volume, 0.0f);
    EXPECT_EQ(muted.source->GetVolume(), 0.0f);
    EXPECT_TRUE(muted.IsPlaying()) << "silent, but it still plays and takes its source";

    Preferences::instance->SetSound(true);
    game->RunFrame();
    EXPECT_EQ(mixer->GetFloat(SfxManager::VOLUME_PARAMETER), 0.0f);
    // A new play is needed here, as the volume on a handle is the one its sound was started with.
    EXPECT_FLOAT_EQ(sfx->Play("click").volume, 0.5f * 0.7f) << "master 0.5 times the click's 0.7";
}

TEST_F(SfxManagerTest, FinishedSourcesReturnWithinOneSweepAndAGameSceneStartFreesAll) {
    const PlayingSoundEffect click = sfx->Play("click");
    const PlayingSoundEffect theme = PlayTheme();
    EXPECT_EQ(sfx->GetBusySources().size(), 2u);
    // Covers the whole clip, one full sweep interval in case a sweep has just passed, and 0.02 s,
    // a little more than one frame.
    RunSeconds(click.clip->GetLength() + SfxManager::BUSY_SOURCES_UPDATE_INTERVAL + 0.02);
    EXPECT_EQ(sfx->GetBusySources(), std::vector<engine::AudioSource*>{theme.source.Get()});
    // The looping theme still holds one of the eight.
    EXPECT_EQ(sfx->GetAvailableSources().size(), 7u);

    SceneTransitionManager::instance->RestartGameScene();
    // Starting the scene again frees even the looping theme, which the sweep had left alone.
    ASSERT_TRUE(game->RunUntil([] { return !SceneTransitionManager::instance->IsTransitioning(); }, 600));
    EXPECT_FALSE(theme.IsPlaying());
    EXPECT_EQ(sfx->GetAvailableSources().size(), 8u);
    EXPECT_TRUE(sfx->GetBusySources().empty());
}

TEST_F(SfxManagerTest, ExtraRandomNeverRepeatsTheClipPlayedLast) {
    const SoundEffect* hammer = nullptr;
    for (const auto& config : sfx->GetConfigs())
        if (config->id == "idle") hammer = config->Get("hammer");
    ASSERT_TRUE(hammer && hammer->clips.size() == 3);
    std::set<const engine::AudioClip*> used;
    // Null at first, so the first play has nothing to differ from.
    const engine::AudioClip* last = nullptr;
    for (int i = 0; i < 60; ++i) {
        // The second argument turns on the extra random choice. With three clips a plain draw
        // would repeat about one time in three, so 60 plays would reveal it.
        const PlayingSoundEffect handle = sfx->Play(*hammer, true);
        handle.SetPitch(KRandom::Range(0.95f, 1.05f));
        EXPECT_NE(handle.clip.get(), last) << "play " << i;
        EXPECT_NE(handle.source->GetPitch(), 1.0f);
        last = handle.clip.get();
        used.insert(last);
    }
    // All three clips must turn up, which rules out mere switching between two.
    EXPECT_EQ(used.size(), 3u);
}

TEST_F(SfxManagerTest, AnUnknownSoundIsLoggedAndGivesAHandleOfNothing) {
    engine::LogCapture log;
    PlayingSoundEffect none = sfx->Play("explosion");
    EXPECT_FALSE(none.IsValid());
    // Calls on an empty handle must do nothing, so callers need not check whether a sound was
    // found.
    none.SetPitch(2.0f);
    none.SetLoop(true);
    sfx->Stop(none);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SfxManager: no sound \"explosion\" in the default configs"));
    // The click exists in the default config, but naming a config rules out falling back to it.
    EXPECT_FALSE(sfx->Play("idle", "click").IsValid()) << "a named config is searched alone";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SfxManager: no sound \"click\" in config \"idle\""));
    // Failed plays must not use up a source.
    EXPECT_EQ(sfx->GetAvailableSources().size(), 8u);
}

TEST(SfxConfigTest, ABadConfigNamesTheFieldAndLoadsNothing) {
    testsupport::TempDir assets;
    std::filesystem::create_directories(assets.Path() / "sounds");
    // An empty file is enough for the clip path to exist, so the last case has only its volume
    // wrong. The sounds/b.wav of another case is deliberately absent.
    std::ofstream(assets.Path() / "sounds" / "a.wav") << "";
    struct Case {
        const char* json;
        const char* error;
    };
    // From broken JSON to a single bad value, each case gets further through the loading. List
    // positions in the field names count from zero.
    for (const Case& c : {Case{"{", "not valid JSON"},
                          Case{R"({"soundEffects": []})", "field \"id\""},
                          Case{R"({"id": "x", "soundEffects": [{"id": "s", "clips": []}]})", "field \"soundEffects[0].clips\""},
                          Case{R"({"id": "x", "soundEffects": [{"id": "s", "clips": [{"audioClip": "sounds/b.wav"}]}]})",
                               "field \"soundEffects[0].clips[0].audioClip\""},
                          Case{R"({"id": "x", "soundEffects": [{"id": "s", "volume": -1, "clips": [{"audioClip": "sounds/a.wav"}]}]})",
                               "field \"soundEffects[0].volume\""}}) {
        const auto file = assets.Path() / "Sfx.json";
        // Opening the stream truncates the file, so nothing of the previous case remains, and it
        // is closed again before Load reads it.
        std::ofstream(file) << c.json;
        std::string error;
        EXPECT_EQ(SfxConfig::Load(file, assets.Path(), error), nullptr) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
