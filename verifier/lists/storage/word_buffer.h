// A scratch array for one call: on the stack up to N elements, on the heap
// beyond, so that no vector length can overflow the stack.
#ifndef KORVEN_VERIFIER_LISTS_STORAGE_WORD_BUFFER_H
#define KORVEN_VERIFIER_LISTS_STORAGE_WORD_BUFFER_H

#include <cstddef>
#include <memory>

namespace storage {

template <typename T, std::size_t N = 256>
class WordBuffer
{
public:
    explicit WordBuffer(std::size_t n)
    {
        if (n > N) {
            heap_.reset(new T[n]);
            data_ = heap_.get();
        }
    }
    WordBuffer(const WordBuffer&) = delete;
    WordBuffer& operator=(const WordBuffer&) = delete;

    T* get() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    T local_[N];
    std::unique_ptr<T[]> heap_;
    T* data_ = local_;
};

} // namespace storage

#endif
