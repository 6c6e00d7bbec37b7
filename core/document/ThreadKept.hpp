#pragma once

#include <pthread.h>

#include <memory>
#include <optional>

namespace pixmoor {

// A value each thread keeps for itself (a cache, spare buffers), freed when
// the thread ends. It is kept under a key of the thread's own rather than in
// a thread_local object: such an object, when it has a destructor, registers
// it on its first use on each thread, and the C library ends the program when
// it has no memory for that. Here a thread that cannot keep a value has none.
template <class T> class ThreadKept {
public:
    // This thread's value, or null.
    static T* get() noexcept
    {
        const auto made = key();
        return made ? static_cast<T*>(::pthread_getspecific(*made)) : nullptr;
    }

    // Keeps `value` as this thread's in place of the one before (freed);
    // the value kept, or null when it cannot be kept (then dropped).
    static T* keep(std::unique_ptr<T> value) noexcept
    {
        const auto made = key();
        if (!made)
            return nullptr;
        T* before = static_cast<T*>(::pthread_getspecific(*made));
        if (::pthread_setspecific(*made, value.get()) != 0)
            return nullptr;
        delete before;
        return value.release();
    }

private:
    static std::optional<pthread_key_t> key() noexcept
    {
        static const std::optional<pthread_key_t> made = []() noexcept -> std::optional<pthread_key_t> {
            pthread_key_t created;
            if (::pthread_key_create(&created, [](void* kept) { delete static_cast<T*>(kept); }) != 0)
                return std::nullopt;
            return created;
        }();
        return made;
    }
};

} // namespace pixmoor
