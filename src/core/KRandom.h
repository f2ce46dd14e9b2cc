#pragma once
// Random draws: one shared generator for the process, our own seeded generator, and range,
// weighted and shuffle helpers built on its raw 32-bit output. The standard library's
// distributions differ between compilers, so nothing here uses them: a seed gives the same
// sequence on every platform and every run.
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace blockfall {

class KRandom {
public:
    // PCG32 (XSH-RR output of a 64-bit linear congruential state): small, fast, and fixed for a seed.
    class Generator {
    public:
        explicit Generator(uint64_t seed);

        uint32_t NextUInt();                  // 32 uniform bits
        float NextFloat();                    // uniform in [0, 1), 24-bit resolution
        int Index(int n);                     // uniform in [0, n); 0 when n <= 0
        int Range(int min, int max);          // uniform in [min, max); min when max <= min
        float Range(float min, float max);    // (max - min) * u + min, u uniform in [0, 1)

    private:
        uint64_t state = 0;
        uint64_t increment = 0;
    };

    // A range from the editor: ints draw in [min, max), floats between min and max.
    template <class T>
    struct Domain {
        T min{};
        T max{};
    };

    // Reseeds the shared generator (--seed); without it the first use seeds from the clock.
    static void Seed(uint32_t seed);
    static Generator& Shared();

    static int Index(int n);                  // uniform in [0, n) from the shared generator; 0 when n <= 0
    static int Range(int min, int max);       // uniform in [min, max): pass max + 1 to include max
    static float Range(float min, float max);
    static int Range(Domain<int> domain) { return Range(domain.min, domain.max); }
    static float Range(Domain<float> domain) { return Range(domain.min, domain.max); }

    // A uniformly chosen element; an empty list logs an error and gives a default value.
    template <class List>
    static auto Random(const List& list) -> std::remove_cvref_t<decltype(*std::begin(list))>;

    // Weighted draw: an index with probability weight / sum, or -1 with no weights or a sum <= 0.
    static int Index(std::span<const float> probabilities);
    static int Index(std::span<const int> probabilities);
    // The same, skipping and then marking entries set in chosenObjects, so repeated calls draw
    // without replacement; -1 also when chosenObjects has another length.
    static int Index(std::span<const float> probabilities, std::vector<bool>& chosenObjects);
    static int Index(std::span<const int> probabilities, std::vector<bool>& chosenObjects);

    // In-place shuffle with a new generator seeded with `seed`: same seed, same order.
    template <class List>
    static void Shuffle(List& list, uint64_t seed);
    // In-place shuffle drawing from `generator`: for k = n..2, swap entries Index(k) and k - 1.
    template <class List>
    static void Shuffle(List& list, Generator& generator);
};

template <class List>
auto KRandom::Random(const List& list) -> std::remove_cvref_t<decltype(*std::begin(list))> {
    const auto count = static_cast<int>(std::size(list));
    if (count == 0) {
        engine::Log::Error("KRandom::Random was given an empty list");
        return {};
    }
    return *std::next(std::begin(list), Index(count));
}

template <class List>
void KRandom::Shuffle(List& list, uint64_t seed) {
    Generator generator(seed);
    Shuffle(list, generator);
}

template <class List>
void KRandom::Shuffle(List& list, Generator& generator) {
    using std::swap;
    for (int k = static_cast<int>(std::size(list)); k >= 2; --k) {
        const int j = generator.Index(k);
        swap(list[static_cast<size_t>(j)], list[static_cast<size_t>(k - 1)]);
    }
}

}  // namespace blockfall
