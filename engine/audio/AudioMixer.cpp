/*
 * Keeps volumes in decibels on a tree of groups and turns them into linear gains when asked. Each
 * group holds its parent through a shared pointer, so a source's group stays usable even after the
 * mixer object is gone. Exposed parameters are a second way to reach the same groups, and SetFloat
 * ends in the group's own SetVolume. Load builds the tree in one pass over the JSON array, which
 * is why a parent has to come before its children.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace engine {

AudioMixerGroup::AudioMixerGroup(std::string groupName, std::shared_ptr<AudioMixerGroup> parentGroup)
    : name(std::move(groupName)), parent(std::move(parentGroup)) {}

void AudioMixerGroup::SetVolume(float decibels) {
    // std::clamp would let NaN through, because every comparison with it is false, so NaN is
    // turned into silence first.
    volumeDb = std::isnan(decibels) ? AudioMixer::SILENT_DB : std::clamp(decibels, AudioMixer::SILENT_DB, AudioMixer::MAX_DB);
}

float AudioMixerGroup::EffectiveGain() const {
    float gain = 1.0f;
    for (const AudioMixerGroup* group = this; group; group = group->parent.get())
        gain *= AudioMixer::DecibelsToGain(group->volumeDb);
    return gain;
}

float AudioMixer::DecibelsToGain(float decibels) {
    if (!(decibels > SILENT_DB)) return 0.0f;  // NaN is silent too
    // Every 20 dB is a factor of ten: -20 dB gives 0.1 and 20 dB gives 10. At -80 dB the formula
    // would still give 0.0001, hence the exact 0 above.
    return std::pow(10.0f, std::min(decibels, MAX_DB) / 20.0f);
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(const std::string& name, std::shared_ptr<AudioMixerGroup> parent) {
    // The existing group is returned as it is, and the parent passed in is ignored.
    if (std::shared_ptr<AudioMixerGroup> existing = FindGroup(name)) return existing;
    groups.push_back(std::make_shared<AudioMixerGroup>(name, std::move(parent)));
    return groups.back();
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(const std::string& name) const {
    for (const auto& group : groups)
        if (group->GetName() == name) return group;
    return nullptr;
}

void AudioMixer::ExposeVolume(const std::string& parameter, std::shared_ptr<AudioMixerGroup> group) {
    // Null is refused so that SetFloat and GetFloat can use each stored group unchecked. Exposing
    // a name again points it at the new group.
    if (group) exposed[parameter] = std::move(group);
}

bool AudioMixer::SetFloat(const std::string& parameter, float value) {
    auto found = exposed.find(parameter);
    if (found == exposed.end()) {
        Log::Warning("AUDIO: the mixer exposes no parameter \"" + parameter + "\"", "Audio");
        return false;
    }
    // SetVolume clamps, so GetFloat can differ from what was set: 30 reads back as 20.
    found->second->SetVolume(value);
    return true;
}

std::optional<float> AudioMixer::GetFloat(const std::string& parameter) const {
    auto found = exposed.find(parameter);
    if (found == exposed.end()) return std::nullopt;
    return found->second->GetVolume();
}

// Groups go into a local mixer that is returned only at the end, so a bad entry never yields a
// half-built one.
std::optional<AudioMixer> AudioMixer::Load(const std::filesystem::path& file, std::string& error) {
    using nlohmann::json;
    const std::optional<std::string> text = ReadFile(file);
    if (!text) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // check catches.
    const json root = json::parse(*text, nullptr, false);
    // The order matters: operator[] on a const object requires the key to exist, so contains must
    // come first.
    if (root.is_discarded() || !root.is_object() || !root.contains("groups") || !root["groups"].is_array()) {
        error = file.string() + ": expected an object with a \"groups\" array";
        return std::nullopt;
    }
    AudioMixer mixer;
    for (size_t index = 0; index < root["groups"].size(); ++index) {
        const json& entry = root["groups"][index];
        const std::string field = "groups[" + std::to_string(index) + "]";
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
            error = file.string() + ": field \"" + field + ".name\": a group needs a name";
            return std::nullopt;
        }
        const std::string name = entry["name"];
        // AddGroup would quietly hand back the earlier group, so a duplicate has to be caught
        // before it.
        if (mixer.FindGroup(name)) {
            error = file.string() + ": field \"" + field + ".name\": \"" + name + "\" is listed twice";
            return std::nullopt;
        }
        std::shared_ptr<AudioMixerGroup> parent;
        if (entry.contains("parent")) {
            // The current group isn't added yet, so naming itself or a later group finds nothing.
            // This rules out cycles, which would make EffectiveGain loop forever.
            parent = entry["parent"].is_string() ? mixer.FindGroup(entry["parent"]) : nullptr;
            if (!parent) {
                error = file.string() + ": field \"" + field + ".parent\": must name a group listed before it";
                return std::nullopt;
            }
        }
        std::shared_ptr<AudioMixerGroup> group = mixer.AddGroup(name, parent);
        // Without this field the group stays at 0 dB, a gain of 1.
        if (entry.contains("volume")) {
            // Checked here because SetVolume would clamp a bad value without a word.
            if (!ConfigFile::IsInRange(entry["volume"], AudioMixer::SILENT_DB, AudioMixer::MAX_DB)) {
                error = file.string() + ": field \"" + field + ".volume\": must be decibels from " +
                        std::to_string(static_cast<int>(AudioMixer::SILENT_DB)) + " to " +
                        std::to_string(static_cast<int>(AudioMixer::MAX_DB)) + ", not " + entry["volume"].dump();
                return std::nullopt;
            }
            group->SetVolume(entry["volume"].get<float>());
        }
        if (entry.contains("exposedVolume")) {
            if (!entry["exposedVolume"].is_string()) {
                error = file.string() + ": field \"" + field + ".exposedVolume\": must be a parameter name";
                return std::nullopt;
            }
            mixer.ExposeVolume(entry["exposedVolume"], group);
        }
    }
    return mixer;
}

}  // namespace engine
