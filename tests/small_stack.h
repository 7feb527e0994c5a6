// Runs a piece of test code on a thread with a small stack, so that code
// which recursed once per link of a chain overflows at a chain length a
// test can build quickly.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace testing_support
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's frames are several times larger.
    inline constexpr size_t smallStackBytes = 1024 * 1024;
#else
    inline constexpr size_t smallStackBytes = 256 * 1024;
#endif

    inline void onSmallStack(const std::function<void()>& body, size_t bytes = smallStackBytes)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, bytes);
        pthread_t thread;
        auto run = [](void* argument) -> void* {
            (*static_cast<const std::function<void()>*>(argument))();
            return nullptr;
        };
        const int failed = pthread_create(&thread, &attributes, run,
                                          const_cast<std::function<void()>*>(&body));
        pthread_attr_destroy(&attributes);
        if (failed)
            throw std::runtime_error("cannot start a thread");
        pthread_join(thread, nullptr);
    }
}
