#include "base/random.h"

#include <unistd.h>

#include <boost/random/mersenne_twister.hpp>

#include <chrono>
#include <cmath>
#include <random>

namespace base {

namespace {

constexpr double twoToMinus32 = 1.0 / 4294967296.0;
constexpr double maxWord = 4294967295.0;

// Advances the state by the golden-ratio increment and returns the mixed
// value (splitmix64): neighbouring states give unrelated outputs.
uint64_t splitmix64(uint64_t& state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Fills the engine's whole state from a 64-bit seed, in the form the
// engine's seeding from a sequence asks for.
struct SeedWords
{
    uint64_t state;

    template <typename It>
    void generate(It first, It last)
    {
        for (; first != last; ++first)
            *first = static_cast<uint32_t>(splitmix64(state) >> 32);
    }
};

}  // namespace

uint64_t freshSeed()
{
    uint64_t seed = 0;
    try {
        std::random_device device;
        seed = (uint64_t{device()} << 32) ^ device();
    } catch (...) {
        // Without a random source the clock and the process id remain.
    }
    uint64_t state = static_cast<uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    seed ^= splitmix64(state);
    state = static_cast<uint64_t>(::getpid());
    seed ^= splitmix64(state);
    return seed;
}

struct RandomGenerator::State
{
    explicit State(uint64_t seed)
    {
        SeedWords words{seed};
        engine.seed(words);
    }
    boost::random::mt19937 engine;

    uint32_t next() { return static_cast<uint32_t>(engine()); }

    // A draw in [0, 1) from the 32-bit output; x / 2^32 is never 1.
    double unit() { return next() * twoToMinus32; }

    // A draw in [0, 4294967295.0), the range used by the real-valued draws.
    double word()
    {
        double v;
        do {
            v = maxWord * unit();
        } while (v >= maxWord);
        return v;
    }
};

uint64_t SeedSequence::next()
{
    return splitmix64(state_);
}

RandomGenerator::RandomGenerator(SeedSequence& seeds) : state(std::make_unique<State>(seeds.next())) {}

RandomGenerator::~RandomGenerator() = default;

void RandomGenerator::restart(SeedSequence& seeds) { state = std::make_unique<State>(seeds.next()); }

void RandomGenerator::reseed(int32_t seed)
{
    state->engine.seed(static_cast<uint32_t>(seed));
}

uint32_t RandomGenerator::uniformInt(uint32_t n)
{
    uint64_t span = uint64_t{n} + 1;
    return static_cast<uint32_t>((span * state->next()) >> 32);
}

int32_t RandomGenerator::uniformRange(int32_t a, int32_t b)
{
    uint32_t ua = static_cast<uint32_t>(a);
    return static_cast<int32_t>(ua + uniformInt(static_cast<uint32_t>(b) - ua));
}

double RandomGenerator::uniform01()
{
    double u;
    do {
        u = state->unit();
    } while (u >= 1.0);
    return u;
}

double RandomGenerator::uniformReal(double a, double b)
{
    return a + ((b - a) * state->word()) / maxWord;
}

double RandomGenerator::uniformBelow(double x)
{
    return (x * state->word()) / maxWord;
}

double RandomGenerator::exponential(double rate)
{
    return -std::log(1.0 - uniform01()) / rate;
}

}  // namespace base
