#ifndef KORVEN_BASE_RANDOM_H
#define KORVEN_BASE_RANDOM_H

#include <cstdint>
#include <memory>

namespace base {

// The state of the sequence of seeds that generators are created with: each
// construction advances it and mixes it (splitmix64) into the generator's
// seed, so generators of one process draw different sequences, and a seed
// state near another process's gives no generator that process had. The
// process entry sets it from a fresh seed before any generator exists.
extern uint64_t randomSeed;

// A seed that differs between processes, also between processes started in
// the same instant: the operating system's random source mixed with a
// high-resolution clock and the process id.
uint64_t freshSeed();

// A Mersenne twister (MT19937) with the few distributions the verifier draws
// from. All draws advance the one engine sequence, so a generator's output
// depends only on its seed and on the draws made from it.
class RandomGenerator
{
public:
    RandomGenerator();
    ~RandomGenerator();
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    // Seed state for generators created afterwards: the same state gives
    // the same generators.
    static void setSeed(uint64_t seed);

    // Restarts this generator's sequence from the given seed, in the
    // engine's own seeding.
    void reseed(int32_t seed);

    // Integer in [0, n]; n = 4294967295 gives the engine's output unchanged.
    uint32_t uniformInt(uint32_t n);

    // Integer in [a, b], computed modulo 2^32: the span b - a + 1 is taken
    // in 64 bits, so [a, a - 1] covers every 32-bit value.
    int32_t uniformRange(int32_t a, int32_t b);

    // Double in [0, 1).
    double uniform01();

    // Double in [a, b).
    double uniformReal(double a, double b);

    // Double in [0, x).
    double uniformBelow(double x);

    // Exponentially distributed double with the given rate.
    double exponential(double rate);

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace base

#endif
