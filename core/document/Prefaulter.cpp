#include "document/Prefaulter.hpp"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace pixmoor {

namespace {

// Pages are faulted in by slices of one huge page, aligned as the large
// buffers are (LargeBuffer.hpp).
constexpr size_t slice = size_t(2) << 20;
// Progress the writer makes between wake-ups of the helpers.
constexpr uint64_t wakeStep = 16384;

unsigned helperCount(unsigned asked)
{
    if (asked > 0)
        return asked;
    // A few: faulting in keeps well ahead of one writer with them, and the
    // writer (and whatever feeds it) keeps the other cores.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores / 2, 1u, 3u);
}

} // namespace

bool Prefaulter::available()
{
#ifdef MADV_POPULATE_WRITE
    static const bool supported = [] {
        if (std::thread::hardware_concurrency() < 2)
            return false;
        // Kernels before 5.14 refuse the advice.
        void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (probe == MAP_FAILED)
            return false;
        const bool ok = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
        munmap(probe, 4096);
        return ok;
    }();
    return supported;
#else
    return false;
#endif
}

Prefaulter::Prefaulter(size_t window, unsigned threads)
    : m_window(window)
    , m_threads(helperCount(threads))
{
}

Prefaulter::~Prefaulter()
{
    stop();
}

void Prefaulter::add(void* begin, size_t bytes)
{
    if (!available() || bytes < slice)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_ranges.push_back({ static_cast<uint8_t*>(begin), bytes, 0 });
        try {
            while (m_helpers.size() < m_threads)
                m_helpers.emplace_back([this](std::stop_token stop) { work(stop); });
        } catch (const std::system_error&) {
            // No more threads to be had: the writer faults in what no helper does.
            m_threads = unsigned(m_helpers.size());
        }
    }
    m_wake.notify_all();
}

void Prefaulter::reach(uint64_t offset)
{
    {
        std::lock_guard lock(m_mutex);
        // Helpers are woken every few pages of progress, not at every row.
        const bool wake = offset / wakeStep != m_offset / wakeStep;
        m_offset = std::max(m_offset, offset);
        if (!wake)
            return;
    }
    m_wake.notify_all();
}

void Prefaulter::stop()
{
    for (auto& helper : m_helpers)
        helper.request_stop();
    m_wake.notify_all();
    m_helpers.clear(); // joins
    std::lock_guard lock(m_mutex);
    m_ranges.clear();
    m_offset = 0;
}

void Prefaulter::work(std::stop_token stop)
{
    // Helpers take the cores the writer and its feeders leave: faulting in
    // ahead only pays while it does not slow them. (On Linux the nice value
    // is the calling thread's own.)
    setpriority(PRIO_PROCESS, 0, 10);
    std::unique_lock lock(m_mutex);
    // How far each buffer may be faulted in: the window shared among them,
    // so that memory faulted in ahead of the data stays within the window
    // (and a huge page a buffer) however many buffers there are.
    auto horizon = [&] { return m_offset + std::max<uint64_t>(4096, m_window / std::max<size_t>(1, m_ranges.size())); };
    auto due = [&](const Range& range) { return range.next < range.bytes && range.next < horizon(); };
    while (!stop.stop_requested()) {
        // The slice nearest the front of all buffers within the window: the
        // buffers are written in step, so that is the one the writer needs first.
        Range* chosen = nullptr;
        for (Range& range : m_ranges)
            if (due(range) && (!chosen || range.next < chosen->next))
                chosen = &range;
        if (!chosen) {
            m_wake.wait(lock, stop, [&] { return std::ranges::any_of(m_ranges, due); });
            continue;
        }
        uint8_t* from = chosen->begin + chosen->next;
        const size_t toSlice = slice - size_t(reinterpret_cast<uintptr_t>(from) % slice);
        const size_t length
            = size_t(std::min<uint64_t>({ toSlice, chosen->bytes - chosen->next, horizon() - chosen->next }));
        chosen->next += length;
        lock.unlock();
#ifdef MADV_POPULATE_WRITE
        // Only whole pages inside the buffer; the advice fails harmlessly on
        // memory it cannot fault in.
        const auto first = (reinterpret_cast<uintptr_t>(from) + 4095) & ~uintptr_t(4095);
        const auto last = (reinterpret_cast<uintptr_t>(from) + length) & ~uintptr_t(4095);
        if (last > first)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
        lock.lock();
    }
}

} // namespace pixmoor
