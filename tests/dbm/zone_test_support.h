// Helpers for the zone value, encoded form and printer tests: the matrix
// builders and random closed zones of the raw matrix tests.
#pragma once

#include <cstdint>
#include <random>

#include "dbm/dbm.h"
#include "raw_support.h"

namespace zonetest {

using rawtest::entry_t;
using rawtest::le;
using rawtest::ls;
using rawtest::Matrix;
using rawtest::unconstrained;
using rawtest::zoneOf;

// Random closed zones as the raw tests make them, with larger constants.
inline Matrix randomZone(std::mt19937& rng, uint32_t n, int32_t maxConst = 8)
{
    return rawtest::randomZone(rng, n, maxConst);
}

}  // namespace zonetest
