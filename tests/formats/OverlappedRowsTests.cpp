// The overlapped row pipeline of the document reader: the inflating thread
// and a worker share the unfiltering, so the rows come out whole and in order
// whoever takes them, the read finishes when no worker is free, and what a
// row throws (memory running out) reaches the caller on either thread.
#include "document/WorkerPool.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/png/PixmoorPNGReading.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

using namespace pixmoor;

namespace {

constexpr int64_t width = 4096;
constexpr int64_t height = 1024; // 4 MiB of rows: several batches of the ring

// Rows of filter type "up" (each byte the difference from the row above), so
// that a row unfiltered out of order or against the wrong row above reads wrong.
struct Stream {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> compressed;
};

const Stream& stream()
{
    static const Stream made = [] {
        Stream s;
        std::mt19937 rng(5);
        s.pixels.resize(size_t(width * height));
        for (auto& pixel : s.pixels)
            pixel = uint8_t(rng() % 7 == 0 ? rng() : 3);
        std::vector<uint8_t> raw;
        for (int64_t y = 0; y < height; ++y) {
            raw.push_back(2);
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t above = y > 0 ? s.pixels[size_t((y - 1) * width + x)] : 0;
                raw.push_back(uint8_t(s.pixels[size_t(y * width + x)] - above));
            }
        }
        uLongf length = compressBound(uLong(raw.size()));
        s.compressed.resize(length);
        compress2(s.compressed.data(), &length, raw.data(), uLong(raw.size()), 6);
        s.compressed.resize(length);
        return s;
    }();
    return made;
}

bool readRows(const std::function<bool(std::span<const uint8_t>)>& row)
{
    const std::span<const uint8_t> piece(stream().compressed);
    const std::span<const std::span<const uint8_t>> pieces(&piece, 1);
    return PixmoorPNG::reading::overlappedRows(
        [&](const PixmoorPNG::InflateSink& sink) { return PixmoorPNG::inflateStream(pieces, sink); }, width, height,
        8, row);
}

// Holds every worker of the shared pool until released.
class BusyWorkers {
public:
    BusyWorkers()
    {
        const unsigned count = WorkerPool::shared().size();
        for (unsigned i = 0; i < count; ++i)
            m_tasks.push_back(WorkerPool::shared().run([this] {
                std::unique_lock lock(m_mutex);
                ++m_holding;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return m_released; });
            }));
        std::unique_lock lock(m_mutex);
        m_allHeld = m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_holding == count; });
    }
    ~BusyWorkers() { release(); }

    bool allHeld() const { return m_allHeld; }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        m_tasks.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_holding = 0;
    bool m_released = false;
    bool m_allHeld = false;
    std::vector<WorkerPool::Task> m_tasks;
};

} // namespace

TEST(OverlappedRows, RowsArriveWholeAndInOrder)
{
    // Repeated, so that batches are taken now by the worker, now by the
    // inflating thread as the two race.
    for (int run = 0; run < 20; ++run) {
        std::vector<uint8_t> read;
        ASSERT_TRUE(readRows([&](std::span<const uint8_t> row) {
            read.insert(read.end(), row.begin(), row.end());
            return true;
        })) << "run " << run;
        ASSERT_EQ(read, stream().pixels) << "run " << run;
    }
}

TEST(OverlappedRows, ReadsWhileEveryWorkerIsBusy)
{
    // Every worker of the pool held by other work: the inflating thread takes
    // the batches itself and the read ends without them.
    BusyWorkers busy;
    ASSERT_TRUE(busy.allHeld());
    auto read = std::async(std::launch::async, [] {
        std::vector<uint8_t> rows;
        const bool whole = readRows([&](std::span<const uint8_t> row) {
            rows.insert(rows.end(), row.begin(), row.end());
            return true;
        });
        return whole && rows == stream().pixels;
    });
    const bool finished = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    busy.release();
    ASSERT_TRUE(finished) << "the read waited for a worker";
    EXPECT_TRUE(read.get());
}

TEST(OverlappedRows, WhatARowThrowsReachesTheCaller)
{
    // A frame buffer that cannot be had throws from the row that asks for it,
    // on whichever thread takes that row: the caller gets the exception, the
    // program goes on. First row, a batch boundary, the middle, the last.
    for (const int64_t at : { int64_t(0), int64_t(127), int64_t(128), height / 2, height - 1 })
        for (int run = 0; run < 5; ++run) {
            int64_t rows = 0;
            EXPECT_THROW(readRows([&](std::span<const uint8_t>) {
                if (rows++ == at)
                    throw std::bad_alloc();
                return true;
            }),
                std::bad_alloc)
                << "row " << at;
            EXPECT_EQ(rows, at + 1) << "rows after the one that threw were taken";
        }
}

TEST(OverlappedRows, ARefusedRowStopsTheRead)
{
    for (const int64_t at : { int64_t(0), int64_t(128), height - 1 }) {
        int64_t rows = 0;
        EXPECT_FALSE(readRows([&](std::span<const uint8_t>) { return rows++ != at; })) << "row " << at;
        EXPECT_EQ(rows, at + 1) << "row " << at;
    }
}
