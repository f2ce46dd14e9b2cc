/*
 * Holds interleaved 16-bit samples and derives new buffers from them, by resampling for pitch or
 * by rotating for loops entered midway. Both leave the source buffer untouched, so it can be
 * shared while versions of it are made. Indices count frames and are multiplied by the channel
 * count to reach a sample.
 */
#include "engine/audio/PcmBuffer.h"

#include <algorithm>
#include <cmath>

namespace engine {

PcmBuffer::PcmBuffer(std::vector<int16_t> samplesIn, int channelCount, int rate)
    : samples(std::move(samplesIn)), channels(std::max(channelCount, 1)), sampleRate(std::max(rate, 1)) {
    // Seven stereo samples become six. The channel count was raised to at least 1 above, so the
    // remainder never divides by zero.
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));  // whole frames only
}

std::shared_ptr<const PcmBuffer> PcmBuffer::Resampled(float pitch) const {
    const int inFrames = FrameCount();
    if (inFrames == 0 || pitch <= 0.0f) return std::make_shared<PcmBuffer>(std::vector<int16_t>{}, channels, sampleRate);
    const double step = static_cast<double>(pitch);
    // 100 frames give 50 at pitch 2 and 200 at pitch 0.5, and a partial last frame is rounded up.
    // The small subtraction keeps a floating-point excess such as 50.0000000001 from adding a
    // frame.
    const int outFrames = static_cast<int>(std::ceil(static_cast<double>(inFrames) / step - 1e-9));
    std::vector<int16_t> out(static_cast<size_t>(outFrames) * static_cast<size_t>(channels));
    for (int frame = 0; frame < outFrames; ++frame) {
        const double source = frame * step;
        // Each output frame blends the two input frames around its source position: frame 3 at
        // pitch 1.5 falls on 4.5, halfway between 4 and 5. Capping both indices makes the last
        // frame blend with itself instead of reading past the end.
        const int first = std::min(static_cast<int>(source), inFrames - 1);
        const int second = std::min(first + 1, inFrames - 1);
        const double weight = source - first;
        for (int channel = 0; channel < channels; ++channel) {
            const double a = samples[static_cast<size_t>(first * channels + channel)];
            const double b = samples[static_cast<size_t>(second * channels + channel)];
            out[static_cast<size_t>(frame * channels + channel)] = static_cast<int16_t>(std::lround(a + (b - a) * weight));
        }
    }
    return std::make_shared<PcmBuffer>(std::move(out), channels, sampleRate);
}

std::shared_ptr<const PcmBuffer> PcmBuffer::RotatedTo(int startFrame) const {
    const int frames = FrameCount();
    // Starting at frame 2 turns frames 0 1 2 3 4 into 2 3 4 0 1. Scaling by the channel count
    // after the clamp keeps left and right in place.
    const size_t start = static_cast<size_t>(frames == 0 ? 0 : std::clamp(startFrame, 0, frames - 1) * channels);
    std::vector<int16_t> out;
    out.reserve(samples.size());
    out.insert(out.end(), samples.begin() + static_cast<std::ptrdiff_t>(start), samples.end());
    out.insert(out.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(start));
    return std::make_shared<PcmBuffer>(std::move(out), channels, sampleRate);
}

}  // namespace engine
