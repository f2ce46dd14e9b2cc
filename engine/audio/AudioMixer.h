#pragma once
// A mixer: a tree of groups, each with a volume in decibels, and named parameters exposed to code
// ("SfxVolume") that set a group's volume. Sources routed to a group play at their own volume
// times the gains of the group and all its parents.
//
//   AudioMixer.json: {"groups": [{"name": "Master"},
//                                {"name": "Sfx", "parent": "Master", "volume": 0, "exposedVolume": "SfxVolume"}]}
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class AudioMixerGroup {
public:
    AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent);

    const std::string& GetName() const { return name; }
    const std::shared_ptr<AudioMixerGroup>& GetParent() const { return parent; }
    float GetVolume() const { return volumeDb; }  // decibels
    void SetVolume(float decibels);               // clamped to AudioMixer::SILENT_DB..MAX_DB
    // The linear gain of this group and all its parents together.
    float EffectiveGain() const;

private:
    std::string name;
    std::shared_ptr<AudioMixerGroup> parent;
    float volumeDb = 0.0f;
};

class AudioMixer {
public:
    static constexpr float SILENT_DB = -80.0f;  // at or below this a group is silent
    static constexpr float MAX_DB = 20.0f;      // loudest a group may be raised

    // 0 dB is a gain of 1; SILENT_DB and below are 0.
    static float DecibelsToGain(float decibels);
    // Reads a mixer asset; nullopt with `error` naming the file and the field on a bad one.
    static std::optional<AudioMixer> Load(const std::filesystem::path& file, std::string& error);

    // Adds a group under `parent` (a root when null); a name already taken gives the existing group.
    std::shared_ptr<AudioMixerGroup> AddGroup(const std::string& name, std::shared_ptr<AudioMixerGroup> parent = nullptr);
    std::shared_ptr<AudioMixerGroup> FindGroup(const std::string& name) const;
    // Makes `parameter` set and read the volume of `group`.
    void ExposeVolume(const std::string& parameter, std::shared_ptr<AudioMixerGroup> group);

    // Sets an exposed parameter in decibels; false (and a warning) for a name that isn't exposed.
    bool SetFloat(const std::string& parameter, float value);
    std::optional<float> GetFloat(const std::string& parameter) const;

private:
    std::vector<std::shared_ptr<AudioMixerGroup>> groups;
    std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>> exposed;
};

}  // namespace engine
