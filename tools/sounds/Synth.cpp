/*
 * Builds notes sample by sample, shapes them with filters and reverb, and stores the result as a
 * WAV file. Each timbre function returns a new Signal, which a caller layers into a longer one
 * with Mix; the filters and the reverb then change that signal in place. Nothing resamples, so
 * signals mixed together must share one sample rate. Filter, comb and noise objects carry state
 * from sample to sample, so samples must pass through them in time order. Levels may exceed 1
 * while mixing; NormalisePeak brings them back, and WriteWav clamps whatever is still outside the
 * range.
 */
#include "tools/sounds/Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace sounds {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// One sine of a note. With a decay of 0.2 s, a decayScale of 0.22 makes this partial fade with a
// time constant of 0.044 s.
struct Partial {
    double ratio;      // of the fundamental
    double amplitude;
    double decayScale; // of the note's decay time
};

Signal Partials(int rate, double frequency, double seconds, double attack, double decay, const std::vector<Partial>& partials) {
    Signal out(rate, seconds);
    for (size_t i = 0; i < out.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double value = 0.0;
        for (const Partial& p : partials) {
            // A partial too high for the rate would fold back as a false lower tone. At 44100 the
            // limit is 19845 Hz, so a 3000 Hz note keeps its 5.40 partial (16200 Hz) and loses its
            // 8.93 one (26790 Hz).
            if (frequency * p.ratio >= rate * 0.45) continue;  // above what the rate can carry
            value += p.amplitude * std::sin(TWO_PI * frequency * p.ratio * t) * Envelope(t, attack, decay * p.decayScale);
        }
        out.samples[i] = value;
    }
    return out;
}

// RBJ biquad coefficients, normalised by a0.
struct Biquad {
    // Until Set is called these pass the input through unchanged.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The last two inputs and outputs. Set leaves them alone, so a filter can be retuned in
    // mid-signal without restarting from silence.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    enum class Kind { LOW_PASS, HIGH_PASS, BAND_PASS };
    void Set(Kind kind, double rate, double frequency, double q) {
        // The clamp keeps the angle between 0 and 0.9 pi, clear of both ends of the band, where
        // the filter degenerates.
        const double w = TWO_PI * std::clamp(frequency, 10.0, rate * 0.45) / rate;
        // A higher q gives a narrower, more resonant filter; it must not be 0.
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        switch (kind) {
            case Kind::LOW_PASS:
                // b2 copies b0 after the division by a0, so the order of these assignments
                // matters.
                b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, b2 = b0;
                break;
            case Kind::HIGH_PASS:
                b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
                break;
            case Kind::BAND_PASS:
                // Gain at the centre frequency is 1 whatever the q, so a narrow band comes out
                // quieter overall on noise.
                b0 = alpha / a0, b1 = 0.0, b2 = -alpha / a0;
                break;
        }
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }
};

void RunFilter(Signal& signal, Biquad::Kind kind, double frequency, double q) {
    Biquad filter;
    filter.Set(kind, signal.sampleRate, frequency, q);
    for (double& s : signal.samples) s = filter.Run(s);
}

// A delay line fed back into itself: an input returns every `length` samples, quieter and duller
// each time. The length must be at least 1, since the position wraps by it.
class Comb {
public:
    Comb(size_t length, double feedback, double damping) : buffer(length, 0.0), feedback(feedback), damping(damping) {}
    double Run(double x) {
        // Read before the slot is overwritten: it holds what was stored exactly one buffer length
        // ago.
        const double y = buffer[position];
        filtered = y * (1.0 - damping) + filtered * damping;
        buffer[position] = x + filtered * feedback;
        position = (position + 1) % buffer.size();
        return y;
    }

private:
    std::vector<double> buffer;
    double feedback, damping, filtered = 0.0;
    size_t position = 0;
};

// Smears each echo into a series: an input of 1 gives -1 at once, then 1, 0.5, 0.25 and so on, one
// buffer length apart. The length must be at least 1.
class AllPass {
public:
    explicit AllPass(size_t length) : buffer(length, 0.0) {}
    double Run(double x) {
        const double delayed = buffer[position];
        buffer[position] = x + delayed * 0.5;
        position = (position + 1) % buffer.size();
        return delayed - x;
    }

private:
    std::vector<double> buffer;
    size_t position = 0;
};

}  // namespace

// Rounds to the nearest sample, so 0.07 s at 44100 gives 3087; a negative duration gives an empty
// signal.
Signal::Signal(int rate, double seconds)
    : sampleRate(rate), samples(static_cast<size_t>(std::max(0.0, seconds) * rate + 0.5), 0.0) {}

// The target never grows: without `wrap`, whatever falls before its start or past its end is
// dropped.
void Signal::Mix(const Signal& other, double atSeconds, double gain, bool wrap) {
    const long start = static_cast<long>(atSeconds * sampleRate + 0.5);
    const long size = static_cast<long>(samples.size());
    for (size_t i = 0; i < other.samples.size(); ++i) {
        long index = start + static_cast<long>(i);
        // % keeps the sign of a negative index, hence the second step: with size 100, -3 becomes
        // 97 and 105 becomes 5.
        if (wrap && size > 0) index = ((index % size) + size) % size;
        if (index < 0 || index >= size) continue;
        samples[static_cast<size_t>(index)] += other.samples[i] * gain;
    }
}

void Signal::Scale(double gain) {
    for (double& s : samples) s *= gain;
}

void Signal::NormalisePeak(double peak) {
    double loudest = 0.0;
    for (double s : samples) loudest = std::max(loudest, std::abs(s));
    // Silence stays silent instead of being divided by zero.
    if (loudest > 0.0) Scale(peak / loudest);
}

// The very first and last samples become 0. Ramps are cut to the signal's length, and in a short
// signal they may overlap and multiply.
void Signal::FadeEdges(double inSeconds, double outSeconds) {
    const size_t in = std::min(samples.size(), static_cast<size_t>(inSeconds * sampleRate));
    const size_t out = std::min(samples.size(), static_cast<size_t>(outSeconds * sampleRate));
    for (size_t i = 0; i < in; ++i) samples[i] *= static_cast<double>(i) / in;
    for (size_t i = 0; i < out; ++i) samples[samples.size() - 1 - i] *= static_cast<double>(i) / out;
}

// A nonzero state never turns into zero, and the constructor replaces a zero seed, so the sequence
// can't get stuck. The division maps the 32-bit state onto 0..2 before the shift to -1..1.
double Noise::Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483647.5 - 1.0;
}

double Noise::Uniform(double min, double max) { return min + (Next() + 1.0) * 0.5 * (max - min); }

// Both branches meet at 1 when t equals `attack`; `decay` seconds later the level is about 0.37.
// An attack of 0 skips the ramp and its division.
double Envelope(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Twelve notes double the frequency: 81 gives 880 Hz, 60 about 261.6 Hz.
double NoteFrequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// The upper partials die far sooner than the fundamental, leaving a bright knock that turns into a
// plain tone.
Signal Marimba(int rate, double frequency, double seconds, double decay) {
    return Partials(rate, frequency, seconds, 0.002, decay, {{1.0, 1.0, 1.0}, {3.93, 0.3, 0.22}, {9.2, 0.06, 0.08}});
}

Signal Glockenspiel(int rate, double frequency, double seconds, double decay) {
    return Partials(rate, frequency, seconds, 0.001, decay,
                    {{1.0, 1.0, 1.0}, {2.76, 0.4, 0.45}, {5.40, 0.2, 0.28}, {8.93, 0.1, 0.16}});
}

Signal FmBell(int rate, double frequency, double seconds, double ratio, double index, double indexDecay, double decay) {
    Signal out(rate, seconds);
    for (size_t i = 0; i < out.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // A phase offset in radians. As it shrinks, the tone goes from bright to a plain sine: an
        // index of 3 is down to about 1.1 after `indexDecay` seconds.
        const double modulation = index * std::exp(-t / indexDecay) * std::sin(TWO_PI * frequency * ratio * t);
        out.samples[i] = std::sin(TWO_PI * frequency * t + modulation) * Envelope(t, 0.001, decay);
    }
    return out;
}

Signal Pluck(int rate, double frequency, double seconds, double brightness, uint32_t seed) {
    Signal out(rate, seconds);
    const double period = static_cast<double>(rate) / frequency;
    // The two-tap loop filter delays by `blend` of a sample: take it off the line so the note stays in tune.
    const double blend = 0.5 * (1.0 - 0.6 * std::clamp(brightness, 0.0, 1.0));
    // At 22050 Hz a 220.5 Hz note has a period of 100; brightness 0.35 gives a blend of 0.395 and
    // a delay of 99.605. The taps at 99.605 and 100.605, weighted by the blend, average 100 again.
    const double delay = period - blend;
    // The furthest read lies at most two samples beyond the whole period, so the ring never
    // overwrites a value still needed.
    const size_t length = static_cast<size_t>(period) + 4;
    std::vector<double> history(length, 0.0);  // history[(n - k) % length] is y[n - k]
    auto past = [&](size_t n, double k) {
        const size_t whole = static_cast<size_t>(k);
        const double fraction = k - static_cast<double>(whole);
        // Samples before the start count as silence; the test also keeps the unsigned subtraction
        // from wrapping.
        const double a = n >= whole ? history[(n - whole) % length] : 0.0;
        const double b = n >= whole + 1 ? history[(n - whole - 1) % length] : 0.0;
        return a * (1.0 - fraction) + b * fraction;
    };
    Noise noise(seed);
    double smoothed = 0.0;
    const size_t burst = static_cast<size_t>(period);
    for (size_t n = 0; n < out.samples.size(); ++n) {
        double excitation = 0.0;
        if (n < burst) {  // a softened noise burst of one period excites the string
            smoothed += (noise.Next() - smoothed) * (0.2 + 0.8 * brightness);
            excitation = smoothed;
        }
        // The factor 0.996 is the loss per trip round the string: after 100 periods it alone
        // leaves about 67% of the level.
        const double y = excitation + 0.996 * ((1.0 - blend) * past(n, delay) + blend * past(n, delay + 1.0));
        history[n % length] = y;
        out.samples[n] = y;
    }
    HighPass(out, 30.0);  // the excitation leaves a slowly fading offset
    out.FadeEdges(0.0015, 0.01);
    return out;
}

Signal SoftPad(int rate, const std::vector<double>& frequencies, double seconds, double attack, double release) {
    Signal out(rate, seconds);
    for (size_t i = 0; i < out.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The lowest of the three wins: full level, the rise from 0, or the fall that reaches 0 at
        // `seconds`.
        const double level = std::min({1.0, t / attack, std::max(0.0, (seconds - t) / release)});
        double value = 0.0;
        for (double f : frequencies) {
            // Two sines detuned by 0.17% either way beat slowly, about 1.5 times a second at 440
            // Hz; the third adds a faint octave.
            value += std::sin(TWO_PI * f * 1.0017 * t) + std::sin(TWO_PI * f * 0.9983 * t + 1.3) +
                     0.25 * std::sin(TWO_PI * f * 2.0 * t + 0.7);
        }
        // 2.25 is the most one frequency can add (1 + 1 + 0.25), so the result stays within -1..1.
        // At least one frequency is needed.
        out.samples[i] = value * level / (2.25 * static_cast<double>(frequencies.size()));
    }
    return out;
}

void BandPass(Signal& signal, double from, double to, double q) {
    Biquad filter;
    const double count = static_cast<double>(std::max<size_t>(signal.samples.size(), 1));
    for (size_t i = 0; i < signal.samples.size(); ++i) {
        // Retuned every 32 samples to save the costly maths. The sweep is even in pitch, not in
        // Hz: from 2600 to 900 it passes about 1530 halfway. Both ends must be above 0.
        if (i % 32 == 0) filter.Set(Biquad::Kind::BAND_PASS, signal.sampleRate, from * std::pow(to / from, i / count), q);
        signal.samples[i] = filter.Run(signal.samples[i]);
    }
}

void LowPass(Signal& signal, double cutoff) { RunFilter(signal, Biquad::Kind::LOW_PASS, cutoff, 0.7071); }

void HighPass(Signal& signal, double cutoff) { RunFilter(signal, Biquad::Kind::HIGH_PASS, cutoff, 0.7071); }

void Reverb(Signal& signal, double wet, double roomSize, bool circular) {
    // Comb lengths follow both the rate and the room size, the all-passes only the rate; at 22050
    // and room size 1 the first comb is 558 samples long.
    const double scale = signal.sampleRate / 44100.0 * roomSize;
    std::vector<Comb> combs;
    for (int length : {1116, 1188, 1277, 1356, 1422, 1491})
        combs.emplace_back(static_cast<size_t>(length * scale), 0.80, 0.25);
    std::vector<AllPass> allPasses;
    for (int length : {556, 441, 341}) allPasses.emplace_back(static_cast<size_t>(length * signal.sampleRate / 44100.0));
    auto run = [&](double x) {
        double sum = 0.0;
        for (Comb& comb : combs) sum += comb.Run(x * 0.1);
        for (AllPass& pass : allPasses) sum = pass.Run(sum);
        return sum;
    };
    // A loop is run through twice and the second pass kept: its start already rings with the end.
    if (circular)
        for (double s : signal.samples) run(s);
    // The signal keeps its length, so a tail running past the end is cut; leave silence there for
    // it to ring in.
    for (double& s : signal.samples) s += wet * run(s);
}

bool WriteWav(const Signal& signal, const std::filesystem::path& file, std::string& error) {
    // WAV is little-endian: the low byte goes first, whatever the machine's own order.
    auto put16 = [](std::string& out, uint16_t v) { out.push_back(static_cast<char>(v & 0xff)), out.push_back(static_cast<char>(v >> 8)); };
    auto put32 = [&](std::string& out, uint32_t v) { put16(out, static_cast<uint16_t>(v & 0xffff)), put16(out, static_cast<uint16_t>(v >> 16)); };
    const uint32_t dataBytes = static_cast<uint32_t>(signal.samples.size() * 2);
    std::string bytes = "RIFF";
    // The size of all that follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8
    // for the data header, plus the samples.
    put32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(bytes, 16);
    put16(bytes, 1);  // PCM
    put16(bytes, 1);  // mono
    put32(bytes, static_cast<uint32_t>(signal.sampleRate));
    put32(bytes, static_cast<uint32_t>(signal.sampleRate * 2));
    put16(bytes, 2);
    put16(bytes, 16);
    bytes += "data";
    put32(bytes, dataBytes);
    for (double s : signal.samples)
        put16(bytes, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0))));

    // Written beside the target and then renamed over it, so a failed write leaves an earlier file
    // as it was.
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
        // The inner block closes the stream, flushing it before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = temporary.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        error = file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace sounds
