// Scratch arrays for the zone and federation code: small sizes live on the
// stack, large ones (very many clocks, constraints or federation members) fall
// back to the heap so that no input can overflow the stack.
#pragma once

#include <cstddef>
#include <memory>

namespace dbm {

template <typename T, std::size_t N>
class scratch_t
{
public:
    explicit scratch_t(std::size_t n)
    {
        if (n > N) {
            heap_.reset(new T[n]);
            data_ = heap_.get();
        } else {
            data_ = local_;
        }
    }
    scratch_t(const scratch_t&) = delete;
    scratch_t& operator=(const scratch_t&) = delete;

    T* get() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    T local_[N];
    std::unique_ptr<T[]> heap_;
    T* data_;
};

}  // namespace dbm
