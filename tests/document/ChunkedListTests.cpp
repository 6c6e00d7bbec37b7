#include "document/ChunkedList.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

using namespace pixmoor;

namespace {

// An element that counts its copies, and weighs its value's last digit.
struct Counted {
    int value = 0;
    static inline int64_t copies = 0;

    Counted() = default;
    Counted(int v)
        : value(v)
    {
    }
    Counted(const Counted& other)
        : value(other.value)
    {
        ++copies;
    }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted& other)
    {
        value = other.value;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
    friend bool operator==(const Counted& a, const Counted& b) { return a.value == b.value; }
};

struct LastDigit {
    static uint64_t of(const Counted& element) { return uint64_t(element.value % 10); }
};

using List = ChunkedList<Counted, LastDigit>;

uint64_t weightOf(const std::vector<int>& model)
{
    uint64_t total = 0;
    for (int value : model)
        total += uint64_t(value % 10);
    return total;
}

void expectHolds(const List& list, const std::vector<int>& model)
{
    ASSERT_EQ(list.size(), model.size());
    EXPECT_EQ(list.weight(), weightOf(model));
    // In order through the iterators, backwards, by index, and chunk by chunk.
    size_t at = 0;
    for (const Counted& element : list)
        ASSERT_EQ(element.value, model[at++]);
    at = model.size();
    for (auto it = list.end(); it != list.begin();) {
        --it;
        ASSERT_EQ(it->value, model[--at]);
    }
    for (size_t index = 0; index < model.size(); index += 7)
        ASSERT_EQ(list[index].value, model[index]);
    at = 0;
    list.forEachChunk([&](std::span<const Counted> chunk) {
        EXPECT_FALSE(chunk.empty());
        EXPECT_LE(chunk.size(), List::chunkSize);
        for (const Counted& element : chunk)
            ASSERT_EQ(element.value, model[at++]);
    });
    EXPECT_EQ(at, model.size());
}

std::vector<int> valuesOf(const List& list)
{
    std::vector<int> values;
    for (const Counted& element : list)
        values.push_back(element.value);
    return values;
}

} // namespace

List built(const std::vector<int>& values)
{
    List::Builder builder;
    for (int value : values)
        builder.push_back(value);
    return builder.finish();
}


// Random inserts, replacements and removals anywhere (runs of them at the
// end), against a vector, with copies taken along the way, from a list
// made empty or built with a few elements or many: every copy keeps what
// it held when taken, whatever is done later to the list it came from, and
// the list's weight follows its elements.
class ChunkedListFrom : public testing::TestWithParam<int> { };

TEST_P(ChunkedListFrom, ActsAsAVectorAndCopiesStayApart)
{
    std::mt19937 random(11 + unsigned(GetParam()));
    std::vector<int> model;
    for (int i = 0; i < GetParam(); ++i)
        model.push_back(int(random() % 1000));
    List list = built(model);
    std::vector<std::pair<List, std::vector<int>>> copies;
    for (int round = 0; round < 40000; ++round) {
        const size_t size = model.size();
        const int value = int(random() % 1000);
        // Grows to a few thousand elements, then shrinks to none and grows again.
        const bool shrinking = (round / 10000) % 2 == 1;
        switch (random() % 6) {
        case 0:
        case 1:
            if (!shrinking) {
                const size_t at = random() % 3 == 0 ? size : random() % (size + 1);
                list.insert(at, value);
                model.insert(model.begin() + std::ptrdiff_t(at), value);
                break;
            }
            [[fallthrough]];
        case 2:
        case 3:
            if (size && (shrinking || random() % 2)) {
                const size_t at = random() % size;
                list.erase(at);
                model.erase(model.begin() + std::ptrdiff_t(at));
            }
            break;
        case 4:
            if (size) {
                const size_t at = random() % size;
                list.set(at, value);
                model[at] = value;
            }
            break;
        case 5:
            if (random() % 50 == 0)
                copies.emplace_back(list, model);
            else if (!shrinking && random() % 20 == 0)
                // A run pushed at the end, past full chunks and branches.
                for (int run = int(random() % 200); run > 0; --run) {
                    list.push_back(value + run);
                    model.push_back(value + run);
                }
            break;
        }
        if (round % 997 == 0)
            expectHolds(list, model);
    }
    expectHolds(list, model);
    for (const auto& [copy, held] : copies)
        expectHolds(copy, held);
}

INSTANTIATE_TEST_SUITE_P(Made, ChunkedListFrom, testing::Values(0, 1, 65, 3000));

// A list holds room for about what it holds: one element costs about its
// own bytes, whether built, pushed or left after removals; a list pushed
// one by one, or grown at the end of a built one, is held in whole chunks
// but its last, as the same list built at once, and its copies share them.
TEST(ChunkedList, ChunksHoldWhatTheyNeed)
{
    // A chunk's header and room for its one element.
    const uint64_t one = built({ 7 }).heldBytes();
    EXPECT_EQ(built({ 7, 8 }).heldBytes() - one, sizeof(Counted));
    EXPECT_LE(one, 4 * sizeof(uint64_t) + sizeof(Counted));
    List pushed;
    pushed.push_back(7);
    EXPECT_EQ(pushed.heldBytes(), one);
    // What is left of a long list after removals holds no trail of chunks.
    List left = built(std::vector<int>(5000, 1));
    while (left.size() > 1)
        left.erase(left.size() / 2);
    EXPECT_LE(left.heldBytes(), List::chunkBytes);

    // Pushed one by one beside the same elements built at once.
    std::vector<int> values;
    List grown;
    for (int i = 0; i < 100'000; ++i) {
        grown.push_back(i);
        values.push_back(i);
    }
    const List whole = built(values);
    expectHolds(grown, values);
    std::vector<size_t> chunks;
    grown.forEachChunk([&](std::span<const Counted> chunk) { chunks.push_back(chunk.size()); });
    ASSERT_EQ(chunks.size(), (values.size() + List::chunkSize - 1) / List::chunkSize);
    for (size_t c = 0; c + 1 < chunks.size(); ++c)
        ASSERT_EQ(chunks[c], List::chunkSize) << "chunk " << c;
    EXPECT_LE(double(grown.heldBytes()), 1.02 * double(whole.heldBytes()));

    // Grown at the end of a built list, with a copy kept at each step: each
    // step copies at most the last chunk, and the list ends in whole chunks.
    List stamped = built(std::vector<int>(1000, 3));
    std::vector<List> history;
    for (int i = 0; i < 500; ++i) {
        history.push_back(stamped);
        Counted::copies = 0;
        stamped.push_back(i);
        EXPECT_LE(Counted::copies, int64_t(List::chunkSize)) << "step " << i;
    }
    size_t notFull = 0;
    stamped.forEachChunk([&](std::span<const Counted> chunk) { notFull += chunk.size() < List::chunkSize; });
    EXPECT_EQ(notFull, 1u);
    EXPECT_EQ(history.front().size(), 1000u);
}

// An edit of a list that a copy shares copies the chunk it changes (and a
// neighbour it may join), never the list: an undo step that keeps the list
// before costs a chunk's worth of elements, whatever the length.
TEST(ChunkedList, AnEditOfASharedListCopiesAChunk)
{
    List::Builder builder;
    for (int i = 0; i < 1 << 20; ++i)
        builder.push_back(i);
    List list = builder.finish();
    std::vector<List> history;
    std::mt19937 random(3);
    for (int step = 0; step < 60; ++step) {
        history.push_back(list);
        const size_t at = random() % list.size();
        Counted::copies = 0;
        switch (step % 3) {
        case 0: list.erase(at); break;
        case 1: list.insert(at, -step); break;
        case 2: list.set(at, -step); break;
        }
        EXPECT_LE(Counted::copies, int64_t(2 * List::chunkSize)) << "step " << step;
        EXPECT_FALSE(history.back() == list);
    }
    EXPECT_EQ(history.front().size(), size_t(1) << 20);
    EXPECT_EQ(history.front()[(1 << 20) - 1].value, (1 << 20) - 1);
}

// What two lists have alike at their ends brackets what changed between
// them, for edits at the ends, in the middle, of many elements, and for
// lists made apart with equal elements.
TEST(ChunkedList, AlikeBracketsTheChange)
{
    List::Builder builder;
    for (int i = 0; i < 5000; ++i)
        builder.push_back(i);
    const List base = builder.finish();
    struct Case {
        const char* name;
        std::function<void(List&)> edit;
        List::Alike expected;
    };
    const std::vector<Case> cases {
        { "same", [](List&) {}, { 5000, 0 } },
        { "first removed", [](List& l) { l.erase(0); }, { 0, 4999 } },
        { "last removed", [](List& l) { l.erase(4999); }, { 4999, 0 } },
        { "one in the middle replaced", [](List& l) { l.set(2500, -1); }, { 2500, 2499 } },
        { "one added in the middle", [](List& l) { l.insert(1234, -1); }, { 1234, 3766 } },
        { "one appended", [](List& l) { l.push_back(-1); }, { 5000, 0 } },
        { "an equal element put back", [](List& l) { l.set(10, 10); }, { 5000, 0 } },
        { "a run removed",
            [](List& l) {
                for (int i = 0; i < 300; ++i)
                    l.erase(1000);
            },
            { 1000, 3700 } },
        { "made apart", [](List& l) { l = List(std::vector<Counted>(l.begin(), l.end())); }, { 5000, 0 } },
        { "emptied", [](List& l) { l.clear(); }, { 0, 0 } },
    };
    for (const Case& row : cases) {
        List edited = base;
        row.edit(edited);
        EXPECT_EQ(List::alike(base, edited), row.expected) << row.name;
        EXPECT_EQ(base == edited, edited.size() == 5000 && row.expected.first == 5000) << row.name;
    }
    // Alike parts never overlap where one list's elements repeat.
    const List same({ 1, 1, 1 });
    const List more({ 1, 1, 1, 1 });
    const auto alike = List::alike(same, more);
    EXPECT_EQ(alike.first + alike.last, 3u);
}

// Removing most of a list, from anywhere, joins its small chunks: what is
// left is held in about as many chunks as a list made of it.
TEST(ChunkedList, RemovalsLeaveNoTrailOfSmallChunks)
{
    List::Builder builder;
    for (int i = 0; i < 64 * 512; ++i)
        builder.push_back(i);
    List list = builder.finish();
    std::vector<int> model = valuesOf(list);
    std::mt19937 random(9);
    while (list.size() > 2000) {
        const size_t at = random() % list.size();
        list.erase(at);
        model.erase(model.begin() + std::ptrdiff_t(at));
    }
    expectHolds(list, model);
    size_t chunks = 0;
    list.forEachChunk([&](std::span<const Counted>) { ++chunks; });
    EXPECT_LE(chunks, 4 * (2000 / List::chunkSize + 1));
}
