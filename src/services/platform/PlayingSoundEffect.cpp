/*
 * Recognises its sound by the source's play count, saved at construction and compared again at
 * each use. Every operation goes through Current, so a handle whose source is gone or reused does
 * nothing.
 */
#include "src/services/platform/PlayingSoundEffect.h"

namespace blockfall {

// Build it after the sound has started: the count read here is its mark.
PlayingSoundEffect::PlayingSoundEffect(std::string soundId, std::shared_ptr<engine::AudioClip> audioClip,
                                       engine::AudioSource& audioSource, float startVolume)
    : id(std::move(soundId)), clip(std::move(audioClip)), source(&audioSource), volume(startVolume),
      playCount(audioSource.GetPlayCount()) {}

engine::AudioSource* PlayingSoundEffect::Current() const {
    engine::AudioSource* current = source.Get();
    // With 7 saved and the source now at 8, the source belongs to another sound.
    return current && current->GetPlayCount() == playCount ? current : nullptr;
}

bool PlayingSoundEffect::IsPlaying() const {
    engine::AudioSource* current = Current();
    return current && current->IsPlaying();
}

void PlayingSoundEffect::SetPitch(float pitch) const {
    if (engine::AudioSource* current = Current()) current->SetPitch(pitch);
}

void PlayingSoundEffect::SetLoop(bool loop) const {
    if (engine::AudioSource* current = Current()) current->SetLoop(loop);
}

}  // namespace blockfall
