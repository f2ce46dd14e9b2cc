// Audio: clips, sources keeping time on the frame loop's clock, real pitch, the mixer, and the
// silent driver that stands in when there is no sound card.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "tests/TestSupport.h"

namespace {

// Plays generated sine waves through the audio classes and measures them by counting frames. A
// clip is built or written to a temporary file and given to a source, then the world is stepped by
// FRAME until the source reports that it has stopped, so 0.5 s is expected as 30 frames. Pitch is
// also checked on the sample buffers, by their length and their zero crossings. The fixture
// chooses the driver before it creates the world, because the choice is read from the environment.
constexpr float FRAME = 1.0f / 60.0f;  // seconds

// A mono 16-bit WAV of a sine, as a sound designer would hand one over.
void WriteSineWav(const std::filesystem::path& file, int sampleRate, double seconds, double frequency) {
    const uint32_t frames = static_cast<uint32_t>(seconds * sampleRate);
    std::ofstream out(file, std::ios::binary);
    // Writes the low byte first, as WAV requires, whatever the byte order of the machine: 44100 is
    // 0xAC44 and goes out as 44 AC.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    out << "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of header remain, then 2
    // bytes a frame. Half a second at 22050 Hz has 11025 frames, which gives 22086.
    put(36 + frames * 2, 4);
    out << "WAVEfmt ";
    // The format chunk: 16 bytes long, format 1 for plain PCM, one channel, then the sample rate
    // and the bytes per second, which are twice the rate at 2 bytes a frame.
    put(16, 4), put(1, 2), put(1, 2), put(static_cast<uint32_t>(sampleRate), 4), put(static_cast<uint32_t>(sampleRate * 2), 4);
    // Bytes per frame, then bits per sample.
    put(2, 2), put(16, 2);
    out << "data";
    put(frames * 2, 4);
    // The sample passes through int16_t and then uint16_t, so a negative value keeps its two's
    // complement bits when `put` splits it into bytes.
    for (uint32_t i = 0; i < frames; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * frequency * i / sampleRate))), 2);
}

// A clip in the device's format: a sine of `frequency` Hz on both channels.
std::shared_ptr<engine::AudioClip> SineClip(double seconds, double frequency = 441.0) {
    const int frames = static_cast<int>(seconds * engine::AudioDevice::SAMPLE_RATE);
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(10000 * std::sin(2 * std::numbers::pi * frequency * i / engine::AudioDevice::SAMPLE_RATE));
        // Pushed twice because the samples are interleaved: left, then right.
        samples.push_back(value), samples.push_back(value);
    }
    return engine::AudioClip::FromBuffer(
        "sine", std::make_shared<engine::PcmBuffer>(std::move(samples), engine::AudioDevice::CHANNELS, engine::AudioDevice::SAMPLE_RATE));
}

// Sign changes on the left channel: proportional to the frequency for a sine.
int ZeroCrossings(const engine::PcmBuffer& buffer) {
    int count = 0;
    const auto samples = buffer.Samples();
    // Steps from one left sample to the next. Zero counts as positive, so a sample of exactly 0
    // can't be counted as two crossings. A 441 Hz sine crosses about 882 times a second.
    for (size_t i = 2; i < samples.size(); i += 2)
        if ((samples[i - 2] < 0) != (samples[i] < 0)) ++count;
    return count;
}

class AudioTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Optional, so that SetUp can set the driver before the world exists and a test can end the
    // world early, with sounds still playing.
    std::optional<engine::World> world;

    // CI machines have no sound card; the silent driver is what they get, so tests ask for it directly.
    void SetUp() override {
        // The last argument, 0, leaves a driver that is already set in the environment as it is.
        setenv("SDL_AUDIODRIVER", engine::AudioDevice::SILENT_DRIVER, 0);
        world.emplace();
        world->RegisterScene("Test", nullptr);
        world->LoadScene("Test");
    }
    // Each call makes a new object with its own source, so a test that needs the same source again
    // has to keep the reference.
    engine::AudioSource& Source() { return *world->CreateObject("Speaker").AddComponent<engine::AudioSource>(); }
    // Frames until the source stops, counting the one it was started in as frame 0.
    int FramesUntilStopped(engine::AudioSource& source, int limit = 600) {
        // The limit of 600 frames is ten seconds. A source that never stops gives -1, which fails
        // the comparisons instead of hanging the test.
        for (int frame = 1; frame <= limit; ++frame) {
            world->RunFrame(FRAME);
            if (!source.IsPlaying()) return frame;
        }
        return -1;
    }
    void RunSeconds(double seconds) {
        // Rounded, because FRAME isn't exactly 1/60: cutting off the fraction could lose a whole
        // frame.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / FRAME)); ++i) world->RunFrame(FRAME);
    }
};

TEST_F(AudioTest, AClipFileDecodesToTheDeviceFormatWhenPreloaded) {
    const auto file = dir.Path() / "tone.wav";
    WriteSineWav(file, 22050, 0.5, 440.0);
    auto clip = engine::AudioClip::FromFile(file);
    EXPECT_EQ(clip->GetName(), "tone");
    EXPECT_FALSE(clip->IsLoaded()) << "nothing is decoded before it is needed";
    ASSERT_TRUE(clip->LoadAudioData());
    EXPECT_TRUE(clip->IsLoaded());
    EXPECT_NEAR(clip->GetLength(), 0.5, 1e-3);
    // Half a second at the device's rate is 22050 frames, where the file itself held 11025.
    EXPECT_NEAR(clip->GetFrameCount(), engine::AudioDevice::SAMPLE_RATE / 2, 2) << "22050 Hz converted to 44100 Hz";
}

TEST_F(AudioTest, AMissingOrBrokenClipIsReportedOnceAndNeverPlays) {
    const auto broken = dir.Path() / "broken.wav";
    // Begins with the right four letters, so the loader has to look further than the start of the
    // file to turn it down.
    std::ofstream(broken) << "RIFF but not really a wave file";
    for (const auto& file : {dir.Path() / "missing.wav", broken}) {
        // A new capture for each file, so the count of one error below belongs to that file alone.
        engine::LogCapture log;
        auto clip = engine::AudioClip::FromFile(file);
        EXPECT_FALSE(clip->LoadAudioData());
        // Loaded a second time and then played: all three attempts together may leave only one
        // error in the log.
        EXPECT_FALSE(clip->LoadAudioData());
        engine::AudioSource& source = Source();
        source.SetClip(clip);
        source.Play();
        EXPECT_FALSE(source.IsPlaying()) << file;
        EXPECT_EQ(clip->GetLength(), 0.0);
        ASSERT_EQ(log.Messages(engine::LogLevel::Error).size(), 1u) << file;
        EXPECT_TRUE(log.Messages(engine::LogLevel::Error)[0].starts_with("AUDIO: [" + file.string() + "] failed to load"));
    }
}

TEST_F(AudioTest, ASourcePlaysForTheClipsLengthOnTheFrameClock) {
    engine::AudioSource& source = Source();
    source.SetClip(SineClip(0.5));
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FALSE(source.IsLooping());
    const int frames = FramesUntilStopped(source);
    // Added up 30 times, FRAME may fall a hair short of 0.5 s, so the source may stop one frame
    // later.
    EXPECT_GE(frames, 30) << "0.5 s at 60 frames a second";
    EXPECT_LE(frames, 31);
    EXPECT_EQ(world->GetExtension<engine::AudioSystem>().PlayingCount(), 0);
    EXPECT_TRUE(world->GetExtension<engine::AudioSystem>().GetDevice()->IsSilent());
}

TEST_F(AudioTest, ALoopPlaysUntilStoppedAndPlayStartsOver) {
    engine::AudioSource& source = Source();
    source.SetClip(SineClip(0.25));
    source.SetLoop(true);
    source.Play();
    // 1.1 s is four whole passes of 0.25 s and 0.1 s of the fifth.
    RunSeconds(1.1);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_TRUE(source.IsLooping());
    EXPECT_NEAR(source.GetTime(), 0.1, FRAME) << "in its fifth pass";
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    source.SetLoop(false);
    source.Play();
    // A whole pass of 15 frames. Going on from where Stop cut it off, at 0.1 s, would take only
    // about 9.
    EXPECT_NEAR(FramesUntilStopped(source), 15, 1);
}

TEST_F(AudioTest, PitchResamplesTheClipSoItSoundsHigherAndEndsSooner) {
    auto clip = SineClip(0.5);
    const auto original = clip->GetBuffer(1.0f);
    for (float pitch : {2.0f, 0.5f, 1.25f}) {
        SCOPED_TRACE(pitch);
        const auto pitched = clip->GetBuffer(pitch);
        // The length is rounded up so that the end of the clip isn't lost: the 22050 frames become
        // 11025 at pitch 2, 44100 at 0.5 and 17640 at 1.25.
        EXPECT_EQ(pitched->FrameCount(), static_cast<int>(std::ceil(original->FrameCount() / pitch)));
        // The same number of cycles in 1/pitch of the time: the frequency is pitch times higher.
        EXPECT_NEAR(ZeroCrossings(*pitched), ZeroCrossings(*original), 2);

        engine::AudioSource& source = Source();
        source.SetClip(clip);
        source.SetPitch(pitch);
        source.Play();
        // 15, 60 and 24 frames for the three pitches.
        EXPECT_NEAR(FramesUntilStopped(source), 30 / pitch, 1);
    }
    // These compare pointers, not samples: the very same buffer has to come back.
    EXPECT_EQ(clip->GetBuffer(1.0f), original) << "pitch 1 plays the decoded clip itself";
    EXPECT_EQ(clip->GetBuffer(2.0f), clip->GetBuffer(2.0f)) << "resampled versions are cached";
}

TEST_F(AudioTest, ARunOfPopsAtARisingPitchIsPlayedFromTheCacheWhenItComesAgain) {
    // Swallowed blocks pop a little higher each time, then start again at the bottom: the second run
    // must find every version of the first instead of resampling (and allocating) it again.
    auto clip = SineClip(0.1);
    constexpr int POPS = 30;
    // Holding on to the buffers keeps their addresses in use, so an equal pointer in the second
    // run can't be a new buffer that happens to lie at an old address.
    std::vector<std::shared_ptr<const engine::PcmBuffer>> firstRun;
    for (int pop = 1; pop <= POPS; ++pop) firstRun.push_back(clip->GetBuffer(1.0f + 0.015f * static_cast<float>(pop)));
    for (int pop = 1; pop <= POPS; ++pop) {
        SCOPED_TRACE(pop);
        // The pitch is worked out by the same expression as in the first run, so the two floats
        // are identical.
        EXPECT_EQ(clip->GetBuffer(1.0f + 0.015f * static_cast<float>(pop)), firstRun[static_cast<size_t>(pop - 1)]);
    }
}

TEST_F(AudioTest, ChangingPitchOrLoopWhilePlayingGoesOnFromTheSamePlace) {
    engine::AudioSource& source = Source();
    source.SetClip(SineClip(1.0));
    source.Play();
    RunSeconds(0.5);
    source.SetPitch(2.0f);  // the second half now takes 0.25 s
    // Half a second of clip remains; at double pitch that is 0.25 s, or 15 frames.
    EXPECT_NEAR(FramesUntilStopped(source), 15, 1);

    source.SetPitch(1.0f);
    source.SetLoop(true);
    source.Play();
    RunSeconds(1.3);  // 0.3 s into the second pass
    source.SetLoop(false);
    // 0.7 s of the second pass remain, which is 42 frames. Starting over would take 60.
    EXPECT_NEAR(FramesUntilStopped(source), 42, 1) << "the rest of this pass, not a whole new one";
}

TEST_F(AudioTest, TheMixerSetsGroupVolumesInDecibels) {
    // The gain is 10 to the power of decibels / 20, so -20 gives 0.1. Both ends are held: -80 and
    // below give exactly 0 where the formula would give 0.0001, and 40 gives 10, the gain of +20
    // dB, where it would give 100.
    for (auto [decibels, gain] : {std::pair{0.0f, 1.0f}, {-6.0206f, 0.5f}, {-20.0f, 0.1f}, {-80.0f, 0.0f}, {-200.0f, 0.0f}, {40.0f, 10.0f}})
        EXPECT_NEAR(engine::AudioMixer::DecibelsToGain(decibels), gain, 1e-4) << decibels;

    engine::AudioMixer mixer;
    auto master = mixer.AddGroup("Master");
    auto sfx = mixer.AddGroup("Sfx", master);
    mixer.ExposeVolume("SfxVolume", sfx);
    engine::AudioSource& source = Source();
    source.SetOutputGroup(sfx);
    source.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(source.GetEffectiveVolume(), 0.5f);
    master->SetVolume(-6.0206f);
    // The source's 0.5 times the master's 0.5. The group in between is still at full volume.
    EXPECT_NEAR(source.GetEffectiveVolume(), 0.25f, 1e-4) << "parents' gains multiply";
    // The exposed name sets the volume of the group it was bound to, which silences the source
    // although its own volume is still 0.5.
    EXPECT_TRUE(mixer.SetFloat("SfxVolume", -80.0f));
    EXPECT_EQ(mixer.GetFloat("SfxVolume"), -80.0f);
    EXPECT_EQ(source.GetEffectiveVolume(), 0.0f) << "-80 dB is silence";

    engine::LogCapture log;
    EXPECT_FALSE(mixer.SetFloat("MusicVolume", 0.0f));
    EXPECT_FALSE(mixer.GetFloat("MusicVolume"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "AUDIO: the mixer exposes no parameter \"MusicVolume\""));
}

TEST_F(AudioTest, AMixerAssetNamesTheFieldItCannotRead) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each text breaks one rule: not an object, a missing name, a parent that isn't in the file, a
    // name used twice, a volume that isn't a number. The error must point to the entry by its
    // index, so the repeated name is reported at groups[1].
    for (const Case& c : {Case{"[]", "expected an object with a \"groups\" array"},
                          Case{R"({"groups": [{"volume": 0}]})", "field \"groups[0].name\""},
                          Case{R"({"groups": [{"name": "Sfx", "parent": "Master"}]})", "field \"groups[0].parent\""},
                          Case{R"({"groups": [{"name": "A"}, {"name": "A"}]})", "field \"groups[1].name\""},
                          Case{R"({"groups": [{"name": "A", "volume": "loud"}]})", "field \"groups[0].volume\""}}) {
        const auto file = dir.Path() / "Mixer.json";
        std::ofstream(file) << c.json;
        std::string error;
        EXPECT_FALSE(engine::AudioMixer::Load(file, error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    std::optional<engine::AudioMixer> shipped =
        engine::AudioMixer::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / "AudioMixer.json", error);
    // Asserted, because the lines below look inside the mixer, which isn't there if loading
    // failed.
    ASSERT_TRUE(shipped) << error;
    EXPECT_EQ(shipped->GetFloat("SfxVolume"), 0.0f);
    EXPECT_EQ(shipped->FindGroup("Sfx")->GetParent(), shipped->FindGroup("Master"));
}

TEST_F(AudioTest, SourcesThatGoAwayWhilePlayingGiveTheirChannelBack) {
    auto clip = SineClip(1.0);
    // Three rounds of 20 sources: channels that weren't given back would pile up from one round to
    // the next.
    for (int round = 0; round < 3; ++round) {
        std::vector<engine::SceneObject*> speakers;
        for (int i = 0; i < 20; ++i) {
            engine::SceneObject& speaker = world->CreateObject("Speaker");
            auto* source = speaker.AddComponent<engine::AudioSource>();
            source->SetClip(clip);
            source->Play();
            speakers.push_back(&speaker);
        }
        world->RunFrame(FRAME);
        EXPECT_EQ(world->GetExtension<engine::AudioSystem>().PlayingCount(), 20);
        speakers[3]->SetActive(false);  // a disabled source stops
        world->RunFrame(FRAME);
        EXPECT_EQ(world->GetExtension<engine::AudioSystem>().PlayingCount(), 19);
        for (engine::SceneObject* speaker : speakers) world->Destroy(speaker);
        // Destroyed objects are looked for only after another frame, once the world has had the
        // chance to remove them.
        world->RunFrame(FRAME);
        EXPECT_TRUE(world->GetExtension<engine::AudioSystem>().GetSources().empty());
    }
    // And a world torn down with sounds still playing lets the device go cleanly.
    Source().SetClip(clip);
    // The earlier speakers are all destroyed, so the only source left to find is the one just
    // made.
    world->FindObjectOfType<engine::AudioSource>()->Play();
    world.reset();
}

TEST(AudioDeviceTest, WithNoUsableDeviceTheSilentDriverStandsIn) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string, because the pointer from getenv may no longer hold the old value once
    // setenv has changed the variable.
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::LogCapture log;
    std::shared_ptr<engine::AudioDevice> device = engine::AudioDevice::Acquire();
    // The variable is put back before the first assertion, so a failing one can't leave the bad
    // driver name to later tests. One that wasn't set before is removed, not set to an empty text.
    if (previous)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->DriverName(), engine::AudioDevice::SILENT_DRIVER);
    EXPECT_TRUE(device->IsSilent());
    // Equal pointers: while `device` is held, asking again gives the same device.
    EXPECT_EQ(engine::AudioDevice::Acquire(), device) << "one device for the whole process";
    const int first = device->AllocateChannel();
    const int second = device->AllocateChannel();
    EXPECT_NE(first, second);
    device->ReleaseChannel(first);
    EXPECT_EQ(device->AllocateChannel(), first) << "released channels are reused";
}

}  // namespace
