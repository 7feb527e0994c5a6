// Scratch arrays for the zone and federation code: small sizes live on the
// stack, large ones (very many clocks, constraints or federation members) fall
// back to the heap so that no input can overflow the stack. This is the only
// way the library takes temporary memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

#include "dbm/constraints.h"

namespace dbm {

template <typename T, std::size_t N>
class scratch_t
{
public:
    // n elements, left uninitialised.
    explicit scratch_t(std::size_t n)
    {
        if (n > N) {
            heap_.reset(new T[n]);
            data_ = heap_.get();
        } else {
            data_ = local_;
        }
    }
    // n elements, each set to value (a zeroed bit set, for instance).
    scratch_t(std::size_t n, const T& value) : scratch_t(n) { std::fill_n(data_, n, value); }
    scratch_t(const scratch_t&) = delete;
    scratch_t& operator=(const scratch_t&) = delete;

    T* get() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    T local_[N];
    std::unique_ptr<T[]> heap_;
    T* data_;
};

// A zeroed set of n bits (one per clock); on the stack up to 256 clocks.
class bit_scratch_t : public scratch_t<clockBits, 8>
{
public:
    explicit bit_scratch_t(uint32_t n) : scratch_t(bitWords(n), 0) {}
};

}  // namespace dbm
