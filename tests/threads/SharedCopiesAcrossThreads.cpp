// Copies of copy-on-write values handed to another thread, read there and
// dropped, while the original goes on being written on this thread: what a
// background preview or export does beside the editor.
//
// The worker reads its copy, drops it and then raises a flag with relaxed
// order, which orders nothing: only the values' own ownership test may order
// the worker's reads before the original's next in-place write. Built with
// ThreadSanitizer, which reports the race (and ends the program with an
// error) when that test does not synchronise.
//
// Then the worker pool: tasks handed in from several threads, tasks that wait
// for tasks of their own, plain data written by a task and read after its
// wait(): the pool's hand-over must order those, or ThreadSanitizer reports.
//
// Last, a function handed to another thread as Qt's queued calls hand it, as
// ThreadSanitizer sees them: through a queue that orders nothing.
#include "document/FrameList.hpp"
#include "document/HandedOver.hpp"
#include "document/SharedBytes.hpp"
#include "document/WorkerPool.hpp"
#include "maps/MapItemList.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace pixmoor;

namespace {

// Gives `copy` to a worker that reads it with `read` and drops it, waits
// until the worker is done without synchronising with it, then writes the
// original with `write`.
template <class Value, class Read, class Write> void readCopyElsewhere(Value& original, Read read, Write write)
{
    std::atomic<bool> dropped { false };
    std::atomic<uint64_t> sum { 0 };
    std::thread worker([copy = original, &dropped, &sum, read]() mutable {
        sum.store(read(std::as_const(copy)), std::memory_order_relaxed);
        copy = Value();
        dropped.store(true, std::memory_order_relaxed);
    });
    while (!dropped.load(std::memory_order_relaxed))
        std::this_thread::yield();
    write(original);
    worker.join();
    if (sum.load() == 0)
        std::printf("unexpected sum\n");
}

uint64_t sumOf(const SharedBytes& bytes)
{
    uint64_t sum = 0;
    for (uint8_t byte : bytes)
        sum += byte;
    return sum;
}

Frame frameOf(size_t pixels, uint8_t value)
{
    return { SharedBytes(pixels, value), SharedBytes(768, 7) };
}

void pixelBuffer()
{
    SharedBytes pixels(256 * 192, 3);
    readCopyElsewhere(pixels, sumOf, [](SharedBytes& bytes) {
        uint8_t* data = bytes.mutableData();
        for (size_t i = 0; i < bytes.size(); ++i)
            data[i] = 9;
    });
}

void largePixelBuffer()
{
    SharedBytes pixels(size_t(4) << 20, 3);
    readCopyElsewhere(pixels, sumOf, [](SharedBytes& bytes) {
        // The bytes the worker read last: ThreadSanitizer keeps a bounded
        // history of each thread's accesses and reports a race only where it
        // still holds the earlier one.
        uint8_t* data = bytes.mutableData();
        for (size_t i = bytes.size() - 4096; i < bytes.size(); ++i)
            data[i] = 1;
    });
}

// Reads every frame by index, then the list's nodes leaf by leaf.
uint64_t sumOfFrames(const FrameList& frames)
{
    uint64_t sum = 0;
    for (const Frame& frame : frames)
        sum += sumOf(frame.pixels) + frame.attributes[0];
    frames.forEachLeaf([&](std::span<const Frame> leaf) { sum += leaf.size(); });
    return sum;
}

FrameList animation(size_t count)
{
    FrameList frames;
    for (size_t i = 0; i < count; ++i)
        frames.push_back(frameOf(1024, uint8_t(i + 1)));
    return frames;
}

void frameListElement()
{
    FrameList frames = animation(100);
    readCopyElsewhere(frames, sumOfFrames, [](FrameList& list) { list[50] = frameOf(1024, 200); });
}

void frameListPixels()
{
    FrameList frames = animation(100);
    readCopyElsewhere(frames, sumOfFrames, [](FrameList& list) { list[70].pixels.set(5, 0); });
}

void frameListGrowth()
{
    FrameList frames = animation(18);
    readCopyElsewhere(frames, sumOfFrames, [](FrameList& list) {
        list.push_back(frameOf(1024, 1));
        list.back().pixels.set(0, 4);
    });
}

void framePixels()
{
    Frame frame = frameOf(4096, 5);
    readCopyElsewhere(
        frame, [](const Frame& copy) { return sumOf(copy.pixels) + sumOf(copy.attributes); },
        [](Frame& original) {
            original.pixels.mutableData()[100] = 6;
            original.attributes.set(3, 0);
        });
}

uint64_t sumOfItems(const MapItemList& items)
{
    uint64_t sum = 0;
    for (const MapItem& item : items)
        sum += uint64_t(item.x) + item.name.size();
    return sum;
}

MapItemList itemsOf(size_t count)
{
    std::vector<MapItem> items(count);
    for (size_t i = 0; i < count; ++i) {
        items[i].name = "an item name longer than a string holds in place";
        items[i].x = int64_t(i + 1);
    }
    return items;
}

void mapItemInPlace()
{
    MapItemList items = itemsOf(300);
    readCopyElsewhere(items, sumOfItems, [](MapItemList& list) {
        MapItem moved = list[299];
        moved.x = 7;
        moved.name = "moved";
        list.set(299, std::move(moved));
    });
}

void mapItemPlaced()
{
    MapItemList items = itemsOf(5);
    readCopyElsewhere(items, sumOfItems, [](MapItemList& list) {
        for (size_t index = 0; index < list.size(); ++index) {
            MapItem item = list[index];
            item.x = 0;
            list.set(index, std::move(item));
        }
        list.push_back({});
    });
}

// Pushed past a full chunk, which the copy keeps, into a new one that grows in place.
void mapItemsPushed()
{
    MapItemList items = itemsOf(64);
    readCopyElsewhere(items, sumOfItems, [](MapItemList& list) {
        for (int64_t i = 0; i < 200; ++i)
            list.push_back({ "pushed", "", 0, i, 0, {} });
    });
}

void mapItemRemoved()
{
    MapItemList items = itemsOf(3000);
    readCopyElsewhere(items, sumOfItems, [](MapItemList& list) {
        list.erase(1500);
        list.insert(10, {});
    });
}

// Each task writes its own plain slot; a task with depth left hands two
// children to the pool and waits for them before it adds up their slots.
uint64_t treeOnPool(WorkerPool& pool, int depth, uint64_t seed)
{
    if (depth == 0)
        return seed;
    uint64_t left = 0, right = 0;
    WorkerPool::Task a = pool.run([&] { left = treeOnPool(pool, depth - 1, seed * 2); });
    WorkerPool::Task b = pool.run([&] { right = treeOnPool(pool, depth - 1, seed * 2 + 1); });
    a.wait();
    b.wait();
    return left + right;
}

void workerPool()
{
    WorkerPool pool(3);
    std::vector<uint64_t> results(4);
    {
        std::vector<std::thread> callers;
        for (size_t t = 0; t < results.size(); ++t)
            callers.emplace_back([&, t] {
                std::vector<uint64_t> slots(200);
                std::vector<WorkerPool::Task> tasks;
                for (size_t i = 0; i < slots.size(); ++i)
                    tasks.push_back(pool.run([&slots, i] { slots[i] = i + 1; }));
                for (auto& task : tasks)
                    task.wait();
                uint64_t sum = 0;
                for (uint64_t slot : slots)
                    sum += slot;
                results[t] = sum + treeOnPool(pool, 6, 1);
            });
        for (auto& caller : callers)
            caller.join();
    }
    // 1..200, and the leaves 64..127 of the tree.
    for (uint64_t result : results)
        if (result != 200 * 201 / 2 + (64 + 127) * 64 / 2) {
            std::printf("wrong pool result %llu\n", static_cast<unsigned long long>(result));
            std::exit(1);
        }
}

// Tasks that throw on the workers and on the waiting threads at once: what
// each threw reaches its own waiter, once the task has run.
void workerPoolFailures()
{
    WorkerPool pool(3);
    std::vector<int> caught(4);
    std::vector<std::thread> callers;
    for (size_t t = 0; t < caught.size(); ++t)
        callers.emplace_back([&, t] {
            std::vector<WorkerPool::Task> tasks;
            std::vector<int> values(100);
            for (size_t i = 0; i < values.size(); ++i)
                tasks.push_back(pool.run([&values, i] {
                    values[i] = int(i);
                    if (i % 2 == 0)
                        throw std::bad_alloc();
                    throw std::runtime_error("refused");
                }));
            for (auto& task : tasks) {
                try {
                    task.wait();
                } catch (const std::bad_alloc&) {
                    ++caught[t];
                } catch (const std::runtime_error&) {
                    ++caught[t];
                }
            }
            for (size_t i = 0; i < values.size(); ++i)
                if (values[i] != int(i))
                    caught[t] = -1;
        });
    for (auto& caller : callers)
        caller.join();
    for (int count : caught)
        if (count != 100) {
            std::printf("wrong count of failures %d\n", count);
            std::exit(1);
        }
}

// A worker's result, captured in a function (itself a std::function, whose
// storage the worker allocates), handed to this thread through a pointer
// published with relaxed order, which orders nothing: called and freed here,
// ordered only by HandedOver's own release and acquire.
void handedOverFunction()
{
    using Call = HandedOver<std::function<void()>>;
    for (int round = 0; round < 200; ++round) {
        std::atomic<Call*> queue { nullptr };
        std::vector<int> received;
        std::thread worker([&queue, &received, round] {
            std::vector<int> result(1000, round);
            auto call
                = handedOver(std::function<void()>([result = std::move(result), &received] { received = result; }));
            queue.store(new Call(std::move(call)), std::memory_order_relaxed);
        });
        Call* call = nullptr;
        while (!(call = queue.load(std::memory_order_relaxed)))
            std::this_thread::yield();
        (*call)();
        delete call;
        worker.join();
        if (received.size() != 1000 || received.front() != round || received.back() != round) {
            std::printf("the function's result did not arrive\n");
            std::exit(1);
        }
    }
}

} // namespace

// With an argument, runs only the cases whose name holds it.
int main(int argc, char** argv)
{
    const std::pair<const char*, void (*)()> cases[] = {
        { "pixel buffer", pixelBuffer },
        { "large pixel buffer", largePixelBuffer },
        { "frame list element", frameListElement },
        { "frame list pixels", frameListPixels },
        { "frame list growth", frameListGrowth },
        { "frame pixels", framePixels },
        { "map item in place", mapItemInPlace },
        { "map item placed", mapItemPlaced },
        { "map item removed", mapItemRemoved },
        { "map items pushed", mapItemsPushed },
        { "worker pool", workerPool },
        { "worker pool failures", workerPoolFailures },
        { "handed over function", handedOverFunction },
    };
    for (const auto& [name, run] : cases) {
        if (argc > 1 && !std::strstr(name, argv[1]))
            continue;
        std::printf("%s\n", name);
        std::fflush(stdout);
        run();
    }
    std::printf("no race\n");
    return 0;
}
