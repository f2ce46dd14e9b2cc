/*
 * Implements the seeded generator and the weighted draws. Each draw comes down to NextUInt, which
 * advances the state, so adding, removing or reordering draws changes the results that follow for
 * a given seed. The static functions forward to one shared generator, which Seed replaces and
 * which otherwise seeds itself from the clock on first use.
 */
#include "src/core/KRandom.h"

#include <chrono>
#include <optional>

namespace blockfall {
namespace {

constexpr uint64_t PCG_MULTIPLIER = 6364136223846793005ULL;
constexpr uint64_t PCG_STREAM = 0xda3e39cb94b95bdbULL;  // fixed stream: one sequence per seed

std::optional<KRandom::Generator>& SharedSlot() {
    static std::optional<KRandom::Generator> shared;
    return shared;
}

// Running totals are kept in double so float weights lose nothing in the sum.
template <class Weight>
int WeightedIndex(std::span<const Weight> probabilities, std::vector<bool>* chosenObjects) {
    if (probabilities.empty()) return -1;
    if (chosenObjects && chosenObjects->size() != probabilities.size()) return -1;
    auto isChosen = [&](size_t i) { return chosenObjects && (*chosenObjects)[i]; };
    double sum = 0.0;
    for (size_t i = 0; i < probabilities.size(); ++i)
        if (!isChosen(i)) sum += static_cast<double>(probabilities[i]);
    if (sum <= 0.0) return -1;

    // Picks a point along the summed weights. Weights 1 and 3 with a draw of 0.5 give threshold 2;
    // the totals run 1, then 4, so index 1 wins.
    const double threshold = sum * static_cast<double>(KRandom::Shared().NextFloat());
    double total = 0.0;
    int answer = -1;
    int lastEligible = -1;
    for (size_t i = 0; i < probabilities.size(); ++i) {
        if (isChosen(i)) continue;
        if (probabilities[i] > 0) lastEligible = static_cast<int>(i);
        total += static_cast<double>(probabilities[i]);
        // Strictly greater, so a leading entry of weight 0 can't win when the threshold is 0.
        if (total > threshold) {
            answer = static_cast<int>(i);
            break;
        }
    }
    // Rounding can leave the walk short of the threshold; the last entry that can win takes it.
    // (The last index as such may already be chosen, which would repeat a draw.)
    if (answer < 0) answer = lastEligible;
    if (answer >= 0 && chosenObjects) (*chosenObjects)[static_cast<size_t>(answer)] = true;
    return answer;
}

}  // namespace

// The increment has to be odd for the state to run through its full period. The seed is added
// between two steps, so it is mixed in before the first number is handed out.
KRandom::Generator::Generator(uint64_t seed) : increment((PCG_STREAM << 1u) | 1u) {
    NextUInt();
    state += seed;
    NextUInt();
}

uint32_t KRandom::Generator::NextUInt() {
    const uint64_t old = state;
    state = old * PCG_MULTIPLIER + increment;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<uint32_t>(old >> 59u);
    // Rotates right; the & 31 turns the left shift into 0 when rotation is 0, as shifting 32 bits
    // by 32 is undefined.
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

float KRandom::Generator::NextFloat() {
    constexpr float TWO_POW_MINUS_24 = 1.0f / 16777216.0f;
    // A float holds 24 significant bits, so keeping just the top 24 makes the conversion exact and
    // the largest result stays below 1.
    return static_cast<float>(NextUInt() >> 8u) * TWO_POW_MINUS_24;
}

int KRandom::Generator::Index(int n) {
    if (n <= 0) return 0;
    return Range(0, n);
}

int KRandom::Generator::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first because the difference can overflow int, as with INT_MIN and INT_MAX.
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    // Lemire's multiply-and-reject: unbiased, and nearly always a single draw.
    uint64_t product = static_cast<uint64_t>(NextUInt()) * span;
    auto low = static_cast<uint32_t>(product);
    if (low < span) {
        // This is 2^32 mod span, computed in 32 bits: for span 10 it is 6, so draws whose low half
        // is below 6 are repeated and each result keeps equally many inputs.
        const uint32_t rejectBelow = (0u - span) % span;
        while (low < rejectBelow) {
            product = static_cast<uint64_t>(NextUInt()) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(product >> 32u));
}

// Unlike the int overload, reversed bounds aren't caught: Range(5, 2) with a draw of 0.5 gives
// 3.5.
float KRandom::Generator::Range(float min, float max) { return (max - min) * NextFloat() + min; }

// Replaces any existing generator, so the sequence restarts; call it before the first draw for a
// repeatable run.
void KRandom::Seed(uint32_t seed) { SharedSlot().emplace(seed); }

KRandom::Generator& KRandom::Shared() {
    auto& shared = SharedSlot();
    if (!shared) {
        const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        shared.emplace(static_cast<uint64_t>(now));
    }
    return *shared;
}

int KRandom::Index(int n) { return Shared().Index(n); }
int KRandom::Range(int min, int max) { return Shared().Range(min, max); }
float KRandom::Range(float min, float max) { return Shared().Range(min, max); }

int KRandom::Index(std::span<const float> probabilities) { return WeightedIndex(probabilities, nullptr); }
int KRandom::Index(std::span<const int> probabilities) { return WeightedIndex(probabilities, nullptr); }
int KRandom::Index(std::span<const float> probabilities, std::vector<bool>& chosenObjects) {
    return WeightedIndex(probabilities, &chosenObjects);
}
int KRandom::Index(std::span<const int> probabilities, std::vector<bool>& chosenObjects) {
    return WeightedIndex(probabilities, &chosenObjects);
}

}  // namespace blockfall
