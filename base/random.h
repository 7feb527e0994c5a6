#ifndef KORVEN_BASE_RANDOM_H
#define KORVEN_BASE_RANDOM_H

#include <cstdint>
#include <memory>

namespace base {

// The seeds that generators are created with, one after the other: each
// generator takes the next state of the sequence mixed (splitmix64) into its
// seed, so generators made from one sequence draw different numbers, a
// sequence started near another's gives no generator that one gave, and a
// sequence started again from the same value gives the same generators in
// the same order. Whoever makes generators holds the sequence they draw from
// (the engine's session, from a fresh seed) and hands it on.
class SeedSequence
{
public:
    explicit SeedSequence(uint64_t start = 42) : state_(start) {}

    // The seed of the next generator; advances the sequence.
    uint64_t next();

private:
    uint64_t state_;
};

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
    // Seeded with the sequence's next seed.
    explicit RandomGenerator(SeedSequence& seeds);
    ~RandomGenerator();
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    // Restarts this generator's sequence from the given seed, in the
    // engine's own seeding.
    void reseed(int32_t seed);
    // Starts again from the sequence's next seed, as a new generator made
    // from the sequence would.
    void restart(SeedSequence& seeds);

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
