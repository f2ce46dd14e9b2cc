#pragma once
// Decoded sound: interleaved signed 16-bit samples in the device's format, and the resampling that
// makes pitch real (a clip at pitch 2 becomes a buffer of half the frames, an octave higher).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class PcmBuffer {
public:
    PcmBuffer(std::vector<int16_t> samples, int channels, int sampleRate);

    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }
    int FrameCount() const { return static_cast<int>(samples.size()) / channels; }
    double LengthSeconds() const { return static_cast<double>(FrameCount()) / sampleRate; }
    std::span<const int16_t> Samples() const { return samples; }

    // The same sound played `pitch` times faster: ceil(frames / pitch) frames, linearly interpolated.
    std::shared_ptr<const PcmBuffer> Resampled(float pitch) const;
    // The frames from `startFrame` to the end followed by those before it: a loop entered mid-way.
    std::shared_ptr<const PcmBuffer> RotatedTo(int startFrame) const;

private:
    std::vector<int16_t> samples;
    int channels;
    int sampleRate;
};

}  // namespace engine
