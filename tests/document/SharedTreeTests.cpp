#include "document/ChunkedList.hpp"
#include "document/SharedList.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

// An element whose copy fails once a given number of copies have been
// made, and that counts the elements alive. Its move may fail too (it is
// not noexcept), so a leaf that grows copies it.
struct Fragile {
    int value = 0;
    static inline int64_t alive = 0;
    // Copies that succeed before one fails; below zero, none fails.
    static inline int64_t copiesLeft = -1;

    Fragile(int v)
        : value(v)
    {
        ++alive;
    }
    Fragile(const Fragile& other)
        : value(other.value)
    {
        if (copiesLeft == 0)
            throw std::runtime_error("copy refused");
        if (copiesLeft > 0)
            --copiesLeft;
        ++alive;
    }
    Fragile(Fragile&& other)
        : value(other.value)
    {
        ++alive;
    }
    Fragile& operator=(const Fragile&) = default;
    Fragile& operator=(Fragile&&) = default;
    ~Fragile() { --alive; }
};

struct NoWeight {
    static uint64_t of(const Fragile&) { return 0; }
};

using Chunked = ChunkedList<Fragile, NoWeight>;
using Shared = SharedList<Fragile, 6, 5>;

template <class List> std::vector<int> valuesOf(const List& list)
{
    std::vector<int> values;
    for (const Fragile& element : list)
        values.push_back(element.value);
    return values;
}

template <class List> List listOf(int count)
{
    List list;
    for (int i = 0; i < count; ++i)
        list.push_back(i);
    return list;
}

// An edit that copies or grows a leaf, and whose copy of an element fails
// half way: the edit throws, the list and its copy hold what they held, and
// no element made on the way is left alive.
struct Case {
    std::string name;
    int size;
    // Whether a copy of the list is kept (so the leaf is shared).
    bool shared;
    std::function<void(Chunked&)> chunked;
    std::function<void(Shared&)> list;
};

class FailedLeafCopy : public testing::TestWithParam<Case> { };

template <class List> void expectUnchanged(const Case& row, const std::function<void(List&)>& edit)
{
    Fragile::copiesLeft = -1;
    {
        List list = listOf<List>(row.size);
        std::vector<List> kept;
        if (row.shared)
            kept.push_back(list);
        const std::vector<int> before = valuesOf(list);
        const int64_t alive = Fragile::alive;
        Fragile::copiesLeft = 5;
        EXPECT_THROW(edit(list), std::runtime_error);
        Fragile::copiesLeft = -1;
        EXPECT_EQ(Fragile::alive, alive);
        EXPECT_EQ(valuesOf(list), before);
        for (const List& copy : kept)
            EXPECT_EQ(valuesOf(copy), before);
    }
    EXPECT_EQ(Fragile::alive, 0);
}

TEST_P(FailedLeafCopy, LeavesTheListAsItWasAndLeaksNothing)
{
    const Case& row = GetParam();
    if (row.chunked) {
        SCOPED_TRACE("ChunkedList");
        expectUnchanged<Chunked>(row, row.chunked);
    }
    if (row.list) {
        SCOPED_TRACE("SharedList");
        expectUnchanged<Shared>(row, row.list);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, FailedLeafCopy,
    testing::Values(Case { "ReplaceInASharedLeaf", 100, true, [](Chunked& l) { l.set(70, 1); },
                        [](Shared& l) { l[70] = Fragile(1); } },
        Case { "InsertIntoASharedLeaf", 100, true, [](Chunked& l) { l.insert(70, 1); }, nullptr },
        Case { "RemoveFromASharedLeaf", 100, true, [](Chunked& l) { l.erase(70); }, nullptr },
        Case { "PushOntoASharedLeaf", 100, true, [](Chunked& l) { l.push_back(1); },
            [](Shared& l) { l.push_back(1); } },
        Case { "PushOntoALeafThatGrows", 32, false, [](Chunked& l) { l.push_back(1); },
            [](Shared& l) { l.push_back(1); } }),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
