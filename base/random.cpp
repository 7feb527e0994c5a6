#include "base/random.h"

#include <boost/random/mersenne_twister.hpp>

#include <cmath>

namespace base {

int32_t randomSeed = 42;

namespace {

constexpr double twoToMinus32 = 1.0 / 4294967296.0;
constexpr double maxWord = 4294967295.0;

}  // namespace

struct RandomGenerator::State
{
    explicit State(uint32_t seed) : engine(seed) {}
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

RandomGenerator::RandomGenerator()
    : state(std::make_unique<State>(static_cast<uint32_t>(randomSeed)))
{
    randomSeed = static_cast<int32_t>(static_cast<uint32_t>(randomSeed) + 1u);
}

RandomGenerator::~RandomGenerator() = default;

void RandomGenerator::setSeed(int32_t seed)
{
    randomSeed = seed;
}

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
