#pragma once

// Faulting in fresh memory on helper threads, a little ahead of the thread that
// writes it.
//
// The first write to a page of fresh memory is a fault that the kernel zeroes
// (6–10 ms a MiB here in 4 KiB pages, still far more than the write itself in
// huge pages), and it runs on the thread that writes. A reader that fills a
// large buffer front to back (an inflated entry, the frames of a sheet filled
// row by row) hands the buffers to a Prefaulter and tells it how far it has
// come: helper threads fault in the pages up to a window past that point with
// MADV_POPULATE_WRITE, several at a time, so the writer finds them present.
// The window is shared among the buffers (a huge page is faulted in whole, so
// each buffer may have up to one more ahead).
// Faulting a page in never changes its bytes, and only pages the writer is
// about to reach are touched: a buffer that a header made large but that the
// data never fills costs no more memory than before.
//
// Use:
//   Prefaulter prefaulter;                  // helpers start on the first add()
//   prefaulter.add(buffer.data(), buffer.capacity());
//   ... write buffer front to back, calling prefaulter.reach(bytesWritten) ...
//   prefaulter.stop();                      // or destroy it, before the buffers are freed
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace pixmoor {

class Prefaulter {
public:
    // `window`: how far past the writer's position pages are faulted in, in
    // all buffers together (each gets its share, at least a page).
    // `threads`: helpers; 0 for half the cores, at most 3.
    explicit Prefaulter(size_t window = size_t(32) << 20, unsigned threads = 0);
    ~Prefaulter();
    Prefaulter(const Prefaulter&) = delete;
    Prefaulter& operator=(const Prefaulter&) = delete;

    // A buffer of `bytes` bytes written front to back, in step with the others
    // (the same offset of each at about the same time). It must stay mapped
    // until stop().
    void add(void* begin, size_t bytes);
    // The writer has written `offset` bytes of each buffer (of the ones that
    // long): pages up to offset + window may be faulted in.
    void reach(uint64_t offset);
    // Ends the helpers' work and forgets the buffers and the position;
    // returns once no helper touches any buffer. add() starts again.
    void stop();

    // Whether faulting in ahead pays here (several cores, the kernel's support).
    static bool available();

private:
    struct Range {
        uint8_t* begin;
        size_t bytes;
        size_t next; // offset of the next slice to fault in
    };
    void work(std::stop_token stop);

    size_t m_window;
    unsigned m_threads;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::vector<Range> m_ranges;
    uint64_t m_offset = 0;
    std::vector<std::jthread> m_helpers;
};

} // namespace pixmoor
