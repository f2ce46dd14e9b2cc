#include "tools/sounds/Sounds.h"

#include <cmath>
#include <numbers>

namespace sounds {
namespace {

constexpr int RATE = 44100;        // sound effects
constexpr int THEME_RATE = 22050;  // the long idle theme: soft content, half the size
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Notes by MIDI number.
constexpr int C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71;
constexpr int C5 = 72, D5 = 74, E5 = 76, G5 = 79, A5 = 81, B5 = 83;
constexpr int C6 = 84, D6 = 86, E6 = 88, FS6 = 90, G6 = 91, A6 = 93, B6 = 95, D7 = 98, E7 = 100;

Signal Finish(Signal signal, double peak) {
    signal.NormalisePeak(peak);
    signal.FadeEdges(0.001, 0.02);
    return signal;
}

// A soft wooden tick: a short gliding sine with a faint overtone.
Signal Click() {
    Signal out(RATE, 0.07);
    for (size_t i = 0; i < out.samples.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The frequency glides from 1600 Hz down to 1250 Hz; this is its integral.
        const double phase = TWO_PI * (1250.0 * t + 350.0 * 0.004 * (1.0 - std::exp(-t / 0.004)));
        out.samples[i] = (std::sin(phase) + 0.25 * std::sin(2.0 * phase)) * Envelope(t, 0.0008, 0.009);
    }
    LowPass(out, 5000.0);
    return Finish(out, 0.5);
}

// A rising major arpeggio on marimba that lands on a ringing chord.
Signal Win() {
    Signal out(RATE, 2.2);
    const int run[] = {C5, E5, G5, C6, E6};
    for (int i = 0; i < 5; ++i) out.Mix(Marimba(RATE, NoteFrequency(run[i]), 0.6, 0.18), i * 0.085, 0.8);
    for (int note : {C6, E6, G6}) out.Mix(Marimba(RATE, NoteFrequency(note), 1.4, 0.45), 5 * 0.085, 0.5);
    out.Mix(Glockenspiel(RATE, NoteFrequency(C6 + 12), 1.2, 0.35), 5 * 0.085, 0.25);
    out.Mix(SoftPad(RATE, {NoteFrequency(C4), NoteFrequency(G4), NoteFrequency(E5)}, 1.3, 0.25, 0.8), 0.1, 0.18);
    Reverb(out, 0.35, 1.0);
    return Finish(out, 0.7);
}

// A cannon pop (a falling thump and a swept noise burst) followed by a crackle of paper sparkles.
Signal ConfettiBurst(uint32_t seed) {
    Signal out(RATE, 1.0);
    Noise noise(seed);
    Signal pop(RATE, 0.12);
    for (size_t i = 0; i < pop.samples.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        pop.samples[i] = noise.Next() * Envelope(t, 0.002, 0.025);
    }
    BandPass(pop, 2600.0, 900.0, 1.4);
    out.Mix(pop, 0.0, 2.5);
    Signal thump(RATE, 0.12);
    for (size_t i = 0; i < thump.samples.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        thump.samples[i] = std::sin(TWO_PI * (60.0 * t + 80.0 * 0.02 * (1.0 - std::exp(-t / 0.02)))) * Envelope(t, 0.002, 0.03);
    }
    out.Mix(thump, 0.0, 0.5);
    for (int i = 0; i < 46; ++i) {
        const double u = (noise.Next() + 1.0) * 0.5;
        const double at = 0.03 + 0.75 * u * u;  // dense at first, thinning out
        const double level = 0.5 * std::exp(-at / 0.35) * noise.Uniform(0.4, 1.0);
        Signal sparkle(RATE, 0.03);
        const double frequency = noise.Uniform(3200.0, 7500.0);
        for (size_t k = 0; k < sparkle.samples.size(); ++k) {
            const double t = static_cast<double>(k) / RATE;
            sparkle.samples[k] = (0.6 * std::sin(TWO_PI * frequency * t) + 0.4 * noise.Next()) * Envelope(t, 0.0005, 0.004);
        }
        out.Mix(sparkle, at, level);
    }
    HighPass(out, 80.0);
    Reverb(out, 0.2, 0.7);
    return Finish(out, 0.6);
}

// A short, round pop for a swallowed block: a sine that drops from high to low under a soft click;
// the game raises its pitch block after block.
Signal BlockPop() {
    Signal out(RATE, 0.11);
    Noise noise(11);
    for (size_t i = 0; i < out.samples.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The frequency falls from 900 Hz to 380 Hz; this is its integral.
        const double phase = TWO_PI * (380.0 * t + 520.0 * 0.012 * (1.0 - std::exp(-t / 0.012)));
        const double body = (std::sin(phase) + 0.2 * std::sin(2.0 * phase)) * Envelope(t, 0.001, 0.03);
        const double click = noise.Next() * Envelope(t, 0.0003, 0.003);
        out.samples[i] = body + 0.25 * click;
    }
    LowPass(out, 4500.0);
    return Finish(out, 0.5);
}

// A bright, glassy pluck; the game raises its pitch gem after gem.
Signal GemPickup() {
    Signal out(RATE, 0.6);
    out.Mix(FmBell(RATE, NoteFrequency(E6), 0.5, 2.0, 2.2, 0.04, 0.11), 0.0, 0.8);
    out.Mix(Glockenspiel(RATE, NoteFrequency(B6), 0.3, 0.07), 0.0, 0.25);
    Reverb(out, 0.15, 0.6);
    return Finish(out, 0.6);
}

// Two quick bell notes, a fifth apart.
Signal KeyPickup() {
    Signal out(RATE, 0.9);
    out.Mix(Glockenspiel(RATE, NoteFrequency(G5), 0.5, 0.12), 0.0, 0.7);
    out.Mix(Glockenspiel(RATE, NoteFrequency(D6), 0.5, 0.2), 0.075, 0.8);
    Reverb(out, 0.25, 0.8);
    return Finish(out, 0.65);
}

// A quick run up a major chord with a shimmer of high bells after it.
Signal KeyCollect() {
    Signal out(RATE, 1.1);
    const int run[] = {D6, FS6, A6, D7};
    for (int i = 0; i < 4; ++i) out.Mix(Glockenspiel(RATE, NoteFrequency(run[i]), 0.6, 0.16 + 0.06 * i), i * 0.05, 0.7);
    Noise noise(7);
    const int shimmer[] = {A6, D7, B6, E7, FS6 + 12};
    for (int i = 0; i < 5; ++i)
        out.Mix(Glockenspiel(RATE, NoteFrequency(shimmer[i]), 0.4, 0.1), 0.22 + i * 0.045 + 0.01 * noise.Next(), 0.25);
    Reverb(out, 0.3, 0.9);
    return Finish(out, 0.65);
}

// Keys on a ring: two short metallic clinks.
Signal Key() {
    Signal out(RATE, 0.45);
    out.Mix(FmBell(RATE, 1620.0, 0.3, 3.71, 3.0, 0.02, 0.06), 0.0, 0.8);
    out.Mix(FmBell(RATE, 1980.0, 0.3, 3.71, 2.4, 0.02, 0.05), 0.045, 0.55);
    HighPass(out, 400.0);
    Reverb(out, 0.2, 0.6);
    return Finish(out, 0.55);
}

// A magical sweep: bells racing up two octaves of a major-seventh chord over a swelling pad.
Signal PrizeReveal() {
    Signal out(RATE, 1.9);
    const int chord[] = {C5, E5, G5, B5};
    for (int i = 0; i < 12; ++i) {
        const int note = chord[i % 4] + 12 * (i / 4);
        out.Mix(Glockenspiel(RATE, NoteFrequency(note), 0.7, 0.22), i * 0.035, 0.35 + 0.03 * i);
    }
    out.Mix(SoftPad(RATE, {NoteFrequency(C4), NoteFrequency(E4), NoteFrequency(B4), NoteFrequency(G5)}, 1.6, 0.35, 1.0), 0.0, 0.35);
    out.Mix(Glockenspiel(RATE, NoteFrequency(C6 + 12), 1.2, 0.4), 12 * 0.035, 0.45);
    Reverb(out, 0.4, 1.1);
    return Finish(out, 0.7);
}

// A soft coin: a fourth up, sine with a touch of odd harmonics.
Signal Gem() {
    Signal out(RATE, 0.75);
    auto tone = [](double frequency, double seconds, double decay) {
        Signal note(RATE, seconds);
        for (size_t i = 0; i < note.samples.size(); ++i) {
            const double t = static_cast<double>(i) / RATE;
            const double phase = TWO_PI * frequency * t;
            note.samples[i] = (std::sin(phase) + 0.18 * std::sin(3.0 * phase) + 0.06 * std::sin(5.0 * phase)) *
                              Envelope(t, 0.002, decay);
        }
        return note;
    };
    out.Mix(tone(NoteFrequency(B5), 0.12, 0.05), 0.0, 0.6);
    out.Mix(tone(NoteFrequency(E6), 0.42, 0.12), 0.07, 0.7);
    LowPass(out, 7000.0);
    Reverb(out, 0.15, 0.6);
    return Finish(out, 0.6);
}

// A wooden mallet knock: a low body with a falling pitch, a resonant wood tone and a short click.
Signal Hammer(double body, double wood, uint32_t seed) {
    Signal out(RATE, 0.35);
    Noise noise(seed);
    for (size_t i = 0; i < out.samples.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double phase = TWO_PI * (body * t + body * 0.5 * 0.012 * (1.0 - std::exp(-t / 0.012)));
        out.samples[i] = std::sin(phase) * Envelope(t, 0.001, 0.045);
    }
    Signal knock(RATE, 0.12);
    for (size_t i = 0; i < knock.samples.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        knock.samples[i] = noise.Next() * Envelope(t, 0.0005, 0.02);
    }
    BandPass(knock, wood, wood * 0.9, 6.0);
    out.Mix(knock, 0.0, 3.0);
    Signal click(RATE, 0.01);
    for (size_t i = 0; i < click.samples.size(); ++i)
        click.samples[i] = noise.Next() * Envelope(static_cast<double>(i) / RATE, 0.0002, 0.0015);
    HighPass(click, 2000.0);
    out.Mix(click, 0.0, 0.35);
    Reverb(out, 0.12, 0.5);
    return Finish(out, 0.6);
}

// The idle island's theme, looped: four bars at 120 beats per minute (I-vi-IV-V in C) of a marimba
// tune over plucked bass, a soft pad and a quiet shaker. Tails ring over the loop point, so the
// end runs seamlessly into the start.
Signal IdleTheme() {
    constexpr double BEAT = 0.5;  // seconds
    constexpr int BARS = 4;
    Signal out(THEME_RATE, BARS * 4 * BEAT);
    struct Bar {
        std::vector<int> chord;  // pad notes
        int root;                // bass
        int fifth;
    };
    const Bar bars[BARS] = {{{C4, E4, G4}, C4 - 12, G4 - 12},
                            {{C4, E4, A4}, A4 - 24, E4 - 12},
                            {{C4, F4, A4}, F4 - 24, C4 - 12},
                            {{D4, G4, B4}, G4 - 24, D4 - 12}};
    // Melody in eighth notes: MIDI note, or 0 for a rest; a pentatonic line that answers itself.
    const int melody[BARS][8] = {{E5, 0, G5, E5, D5, 0, C5, 0},
                                 {E5, 0, A5, G5, E5, 0, D5, E5},
                                 {F4 + 12, 0, A5, G5, F4 + 12, 0, E5, D5},
                                 {D5, 0, G5, 0, B4 + 12, A5, G5, 0}};
    for (int bar = 0; bar < BARS; ++bar) {
        const double barStart = bar * 4 * BEAT;
        std::vector<double> frequencies;
        for (int note : bars[bar].chord) frequencies.push_back(NoteFrequency(note));
        out.Mix(SoftPad(THEME_RATE, frequencies, 4 * BEAT + 0.6, 0.35, 0.9), barStart, 0.16, true);
        for (int beat = 0; beat < 4; beat += 2) {
            const int note = beat == 0 ? bars[bar].root : bars[bar].fifth;
            out.Mix(Pluck(THEME_RATE, NoteFrequency(note), 1.2, 0.35, static_cast<uint32_t>(17 + bar * 4 + beat)),
                    barStart + beat * BEAT, 0.5, true);
        }
        for (int step = 0; step < 8; ++step)
            if (melody[bar][step] != 0)
                out.Mix(Marimba(THEME_RATE, NoteFrequency(melody[bar][step]), 0.9, 0.22), barStart + step * BEAT / 2, 0.32, true);
    }
    Noise noise(99);
    for (int step = 0; step < BARS * 8; ++step) {  // shaker on every eighth, accents off the beat
        Signal tick(THEME_RATE, 0.06);
        for (size_t i = 0; i < tick.samples.size(); ++i)
            tick.samples[i] = noise.Next() * Envelope(static_cast<double>(i) / THEME_RATE, 0.003, 0.012);
        HighPass(tick, 6000.0);
        out.Mix(tick, step * BEAT / 2, step % 2 ? 0.09 : 0.05, true);
    }
    Reverb(out, 0.25, 1.0, true);
    out.NormalisePeak(0.55);
    return out;  // no fades: the loop point must stay seamless
}

}  // namespace

std::vector<Recipe> AllRecipes() {
    return {
        {"click.wav", Click},
        {"win.wav", Win},
        {"confetti-burst-1.wav", [] { return ConfettiBurst(11); }},
        {"confetti-burst-2.wav", [] { return ConfettiBurst(23); }},
        {"gem-pickup.wav", GemPickup},
        {"block-pop.wav", BlockPop},
        {"key-pickup.wav", KeyPickup},
        {"key-collect.wav", KeyCollect},
        {"key.wav", Key},
        {"prize-reveal.wav", PrizeReveal},
        {"gem.wav", Gem},
        {"idle-main.wav", IdleTheme},
        {"hammer-1.wav", [] { return Hammer(190.0, 1100.0, 5); }},
        {"hammer-2.wav", [] { return Hammer(215.0, 1250.0, 6); }},
        {"hammer-3.wav", [] { return Hammer(240.0, 1000.0, 8); }},
    };
}

}  // namespace sounds
