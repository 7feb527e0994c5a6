// How many generated models a test checks: its default, or the number an
// environment variable gives for a longer local run.
#pragma once

#include <cstdint>
#include <cstdlib>

inline uint64_t fromEnvironment(const char* name, uint64_t otherwise)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}
