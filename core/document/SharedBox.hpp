#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

namespace pixmoor {

// The reference counts of copy-on-write storage (SharedBox, SharedList's nodes).
namespace sharedCount {

// True while the process has one thread: the counts then need no atomic
// read-modify-write (as libstdc++'s shared_ptr does). Once a second thread
// has started it stays false, and starting that thread ordered everything before.
inline bool singleThreaded()
{
#if __has_include(<sys/single_threaded.h>)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}

inline void add(std::atomic<uint32_t>& count)
{
    if (singleThreaded())
        count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    else
        count.fetch_add(1, std::memory_order_relaxed);
}

// True when `count` is its storage's only reference, so that the storage may
// be written in place: the acquire load pairs with drop()'s release, so every
// read of the former owners, on any thread, happened before.
inline bool isOnly(const std::atomic<uint32_t>& count)
{
    return count.load(std::memory_order_acquire) == 1;
}

// Drops a reference; true when it was the last one (the storage is then to be destroyed).
inline bool drop(std::atomic<uint32_t>& count)
{
    // The only owner needs no subtraction: nobody else can reach the count.
    if (isOnly(count))
        return true;
    if (singleThreaded()) {
        count.store(count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return false;
    }
    // Release: this owner's reads happen before the next owner's writes;
    // acquire: the last owner destroys the storage after the others' reads.
    return count.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

} // namespace sharedCount

// A value on the heap shared by reference count between the copies of a
// copy-on-write type (SharedBytes, SharedList's nodes).
//
// Such a type writes in place when its box has no other owner. Copies travel
// to other threads (previews, exports), and those threads read the value and
// drop their copies whenever they finish: the test for "no other owner" must
// therefore see every other owner's reads finished, not only their count. The
// count is decremented with release order and the test loads it with acquire
// order (as copy-on-write strings do), so the last reader's reads happen
// before the owner's next write. (std::shared_ptr::use_count() is a relaxed
// load and gives no such order.)
template <class T> class SharedBox {
public:
    SharedBox() = default;
    SharedBox(const SharedBox& other) noexcept
        : m_box(other.m_box)
    {
        if (m_box)
            sharedCount::add(m_box->references);
    }
    SharedBox(SharedBox&& other) noexcept
        : m_box(std::exchange(other.m_box, nullptr))
    {
    }
    SharedBox& operator=(const SharedBox& other) noexcept
    {
        SharedBox copy(other);
        std::swap(m_box, copy.m_box);
        return *this;
    }
    SharedBox& operator=(SharedBox&& other) noexcept
    {
        SharedBox moved(std::move(other));
        std::swap(m_box, moved.m_box);
        return *this;
    }
    ~SharedBox() { release(); }

    // A new box holding T(arguments...), owned by this one value.
    template <class... Arguments> static SharedBox make(Arguments&&... arguments)
    {
        SharedBox box;
        box.m_box = new Box(std::forward<Arguments>(arguments)...);
        return box;
    }

    explicit operator bool() const { return m_box != nullptr; }
    const T* get() const { return m_box ? &m_box->value : nullptr; }
    const T& operator*() const { return m_box->value; }
    const T* operator->() const { return &m_box->value; }

    // True when this is the box's only owner, so that it may write in place:
    // every read of former owners on any thread happened before this returns.
    bool isOnlyOwner() const { return sharedCount::isOnly(m_box->references); }

    // The value for writing: a copy of this box's own first when it is shared.
    T& mutableValue()
    {
        if (!isOnlyOwner())
            *this = make(std::as_const(m_box->value));
        return m_box->value;
    }

    void reset() noexcept
    {
        release();
        m_box = nullptr;
    }

    friend bool operator==(const SharedBox& a, const SharedBox& b) { return a.m_box == b.m_box; }

private:
    struct Box {
        template <class... Arguments>
        explicit Box(Arguments&&... arguments)
            : value(std::forward<Arguments>(arguments)...)
        {
        }
        std::atomic<uint32_t> references { 1 };
        T value;
    };

    void release() noexcept
    {
        if (m_box && sharedCount::drop(m_box->references))
            delete m_box;
    }

    Box* m_box = nullptr;
};

} // namespace pixmoor
