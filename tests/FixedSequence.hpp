#pragma once

#include <cstdint>

namespace pixmoor::fixtures {

// A fixed pseudo-random sequence (SplitMix64): the same numbers on every
// platform and standard library, unlike the standard distributions, so that
// recorded fixtures stay valid.
class FixedSequence {
public:
    explicit FixedSequence(uint64_t seed)
        : m_state(seed)
    {
    }
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 ... count - 1.
    int64_t below(int64_t count) { return int64_t(next() % uint64_t(count)); }
    bool chance(int64_t percent) { return below(100) < percent; }

private:
    uint64_t m_state;
};

} // namespace pixmoor::fixtures
