// Scratch word arrays for the federation code: small sizes live on the stack,
// large ones (federations with very many members, very many clocks) fall back
// to the heap so that no input can overflow the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dbm {

template <typename T, std::size_t N>
class fed_scratch_t {
public:
    explicit fed_scratch_t(std::size_t n)
    {
        if (n > N) {
            heap_.reset(new T[n]);
            data_ = heap_.get();
        } else {
            data_ = local_;
        }
    }
    fed_scratch_t(const fed_scratch_t&) = delete;
    fed_scratch_t& operator=(const fed_scratch_t&) = delete;

    T* get() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    T local_[N];
    std::unique_ptr<T[]> heap_;
    T* data_;
};

}  // namespace dbm
