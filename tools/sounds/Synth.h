#pragma once
// A small offline synthesiser for the game's sound effects: mono float signals, a few oscillator
// timbres, filters, a room reverb and a 16-bit WAV writer. Everything is deterministic: noise comes
// from a seeded xorshift generator, never from the standard library's distributions.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sounds {

// A mono signal at a fixed sample rate; samples nominally in -1..1.
struct Signal {
    int sampleRate = 44100;
    std::vector<double> samples;

    Signal(int rate, double seconds);
    double Seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
    int Index(double seconds) const { return static_cast<int>(seconds * sampleRate + 0.5); }
    // Adds `other` starting at `atSeconds`, scaled; with `wrap` the part past the end continues at
    // the start (seamless loops).
    void Mix(const Signal& other, double atSeconds, double gain = 1.0, bool wrap = false);
    void Scale(double gain);
    void NormalisePeak(double peak);         // scales so the loudest sample reaches `peak`
    void FadeEdges(double inSeconds, double outSeconds);  // short ramps so nothing clicks
};

class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    double Next();                        // uniform in -1..1
    double Uniform(double min, double max);

private:
    uint32_t state;
};

// Attack in seconds (linear), then exponential decay with time constant `decay` seconds.
double Envelope(double t, double attack, double decay);
double NoteFrequency(int midiNote);       // 69 = A4 = 440 Hz

// Timbres: one note of `seconds` at `frequency`, peak about 1.
Signal Marimba(int rate, double frequency, double seconds, double decay);
Signal Glockenspiel(int rate, double frequency, double seconds, double decay);  // metal bar partials
// Two-operator FM: modulator at frequency * ratio, index falling from `index` with `indexDecay`.
Signal FmBell(int rate, double frequency, double seconds, double ratio, double index, double indexDecay, double decay);
Signal Pluck(int rate, double frequency, double seconds, double brightness, uint32_t seed);  // Karplus-Strong
Signal SoftPad(int rate, const std::vector<double>& frequencies, double seconds, double attack, double release);

// A two-pole resonant band-pass (or low-pass) run in place, centre sweeping from `from` to `to` Hz.
void BandPass(Signal& signal, double from, double to, double q);
void LowPass(Signal& signal, double cutoff);
void HighPass(Signal& signal, double cutoff);
// A small bright room: parallel damped combs into series all-passes, `wet` of it added to the dry
// signal. With `circular` the tail of the end rings on into the start, for loops.
void Reverb(Signal& signal, double wet, double roomSize, bool circular = false);

// Writes 16-bit mono PCM; false with `error` when the file can't be written.
bool WriteWav(const Signal& signal, const std::filesystem::path& file, std::string& error);

}  // namespace sounds
