#include "document/FrameList.hpp"
#include "document/SharedList.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

using namespace pixmoor;

namespace {

// Small nodes, so that a few hundred elements make a tree several levels deep.
using SmallList = SharedList<int, 2, 2>;

struct Step {
    std::vector<int> model;
    SmallList list;
};

} // namespace

// Random edits against a vector, with copies taken along the way: every copy
// keeps exactly what it held when it was taken, whatever is written later to
// the list it came from (or to the copy).
TEST(SharedList, ActsAsAVectorAndCopiesStayApart)
{
    std::mt19937 random(5);
    SmallList list;
    std::vector<int> model;
    std::vector<Step> copies;
    for (int round = 0; round < 3000; ++round) {
        const size_t size = model.size();
        switch (random() % 8) {
        case 0:
        case 1: {
            const int value = int(random() % 1000);
            list.push_back(value);
            model.push_back(value);
            break;
        }
        case 2:
            if (size) {
                const size_t at = random() % size;
                const int value = int(random() % 1000);
                list[at] = value;
                model[at] = value;
            }
            break;
        case 3: {
            const size_t at = size ? random() % (size + 1) : 0;
            list.insert(list.begin() + std::ptrdiff_t(at), round);
            model.insert(model.begin() + std::ptrdiff_t(at), round);
            break;
        }
        case 4:
            if (size) {
                const size_t at = random() % size;
                list.erase(list.begin() + std::ptrdiff_t(at));
                model.erase(model.begin() + std::ptrdiff_t(at));
            }
            break;
        case 5: {
            const size_t count = random() % 300;
            list.resize(count, 7);
            model.resize(count, 7);
            break;
        }
        case 6:
            if (copies.size() < 40)
                copies.push_back({ model, list });
            break;
        case 7:
            if (!copies.empty()) {
                // Writing through a copy leaves the list alone.
                Step& copy = copies[random() % copies.size()];
                if (!copy.model.empty()) {
                    const size_t at = random() % copy.model.size();
                    copy.list.at(at) = -round;
                    copy.model[at] = -round;
                }
            }
            break;
        }
        ASSERT_EQ(list.size(), model.size());
        ASSERT_TRUE(list == model) << "round " << round;
    }
    for (const Step& copy : copies) {
        EXPECT_TRUE(copy.list == copy.model);
        EXPECT_EQ(std::vector<int>(copy.list.begin(), copy.list.end()), copy.model);
        EXPECT_EQ(copy.list.vector(), copy.model);
    }
}

TEST(SharedList, AWriteUnsharesOnlyItsLeafAndEqualityLooksPastSharing)
{
    using Cells = SharedList<int, 10, 5>;
    const Cells blank(1024 * 1024 + 5, 0);
    Cells edited = blank;
    EXPECT_TRUE(edited.sharesStorageWith(blank));
    edited[3000] = 9;
    EXPECT_FALSE(edited.sharesStorageWith(blank));
    EXPECT_EQ(blank[3000], 0) << "the copy written to, not the original";
    size_t unshared = 0;
    for (size_t leaf = 0; leaf < blank.size(); leaf += Cells::leafSize)
        unshared += !edited.sharesLeafWith(blank, leaf);
    EXPECT_EQ(unshared, 1u);
    EXPECT_FALSE(edited == blank);
    edited[3000] = 0;
    EXPECT_TRUE(edited == blank) << "equal by value though stored apart";
    // Full leaves of one value are one leaf, shared within the list too.
    Cells filled(5000, 1);
    filled[10] = 2;
    EXPECT_EQ(std::count(filled.begin(), filled.end(), 1), 4999);
    EXPECT_THROW((void)filled.at(5000), std::out_of_range);
}

// A run written at once: the same elements as written one by one, whole
// leaves shared among themselves, copies untouched, at any bounds.
TEST(SharedList, ARunOfOneValueSharesItsWholeLeaves)
{
    struct Case {
        size_t size, first, last;
    };
    for (const Case row : { Case { 300, 0, 300 }, Case { 300, 5, 6 }, Case { 300, 3, 290 }, Case { 301, 4, 400 },
             Case { 3, 0, 3 }, Case { 64, 64, 64 }, Case { 300, 200, 100 } }) {
        SCOPED_TRACE(std::to_string(row.size) + " " + std::to_string(row.first) + " " + std::to_string(row.last));
        std::vector<int> model(row.size);
        for (size_t index = 0; index < model.size(); ++index)
            model[index] = int(index % 7);
        const SmallList before(model);
        SmallList list = before;
        list.assign(row.first, row.last, 9);
        for (size_t index = row.first; index < std::min(row.last, row.size); ++index)
            model[index] = 9;
        EXPECT_TRUE(list == model);
        EXPECT_FALSE(list.sharesStorageWith(before) && row.first < std::min(row.last, row.size));
        // The copy keeps what it held.
        for (size_t index = 0; index < row.size; ++index)
            ASSERT_EQ(before[index], int(index % 7)) << index;
        // Writing one element of a shared run leaves the others as they are.
        if (row.last - row.first > 2 * SmallList::leafSize && row.first < row.size) {
            const size_t at = (row.first + SmallList::leafSize * 2) & ~(SmallList::leafSize - 1);
            list[at] = 1;
            model[at] = 1;
            EXPECT_TRUE(list == model);
        }
    }
}

namespace {

// Grows a list of `elements` through `grower`; the leaves it made.
template <class List, class Element>
std::pair<List, size_t> grown(typename List::Grower& grower, const std::vector<Element>& elements)
{
    for (const Element& element : elements)
        grower.push_back(element);
    const size_t made = grower.leavesMade();
    return { grower.finish(), made };
}

// Leaves of 64 elements, each different from the one before it, made of
// `distinct` different ones in turn: digits in a run of 63, as a crafted
// layer repeats them, when `distinct` is 63.
template <class Element> std::vector<Element> pattern(size_t leaves, size_t distinct, int64_t scale)
{
    std::vector<Element> elements;
    elements.reserve(leaves * 64);
    for (size_t i = 0; i < leaves * 64; ++i) {
        const size_t leaf = i / 64 % distinct;
        elements.push_back(Element(int64_t(leaf * 7 + i % 64 % 10) * scale));
    }
    return elements;
}

template <class Element> void growsLeavesThatComeBackOnce(int64_t scale)
{
    using List = SharedList<Element, 6, 5>;
    struct Case {
        const char* name;
        size_t leaves, distinct, made;
    };
    constexpr size_t most = List::Grower::seenAtMost;
    for (const Case row : {
             Case { "a run of 63", 3000, 63, 63 },
             Case { "rows that come back", 128 * 40, 128, 128 },
             Case { "all different", 5000, 5000, 5000 },
             Case { "more than are kept", most + 1000, most + 1000, most + 1000 },
         }) {
        SCOPED_TRACE(row.name);
        const auto elements = pattern<Element>(row.leaves, row.distinct, scale);
        typename List::Grower grower;
        auto [list, made] = grown<List>(grower, elements);
        EXPECT_EQ(made, row.made);
        ASSERT_TRUE(list == elements);

        // A second list from the same grower finds the first one's leaves.
        auto [again, madeAgain] = grown<List>(grower, elements);
        EXPECT_EQ(madeAgain, row.distinct > most ? row.distinct - most : 0);
        ASSERT_TRUE(again == elements);

        // A write to one place of a shared leaf changes that place alone.
        const size_t at = 64 * (row.leaves - 1) + 5;
        const List before = list;
        list[at] = Element(-1);
        auto model = elements;
        model[at] = Element(-1);
        EXPECT_TRUE(list == model);
        EXPECT_TRUE(before == elements);
        EXPECT_TRUE(again == elements);
    }
}

} // namespace

// A grower holds a leaf that comes back anywhere in what it grows once: a
// crafted layer of a few leaves repeated out of step, rows that come back, a
// second layer like the first; up to the leaves it keeps to be found. Cells
// (2 bytes), values (4) and wide values (optional) alike.
TEST(SharedList, AGrowerHoldsALeafThatComesBackOnce)
{
    growsLeavesThatComeBackOnce<uint16_t>(1);
    growsLeavesThatComeBackOnce<uint32_t>(100'000);
    growsLeavesThatComeBackOnce<std::optional<int64_t>>(int64_t(1) << 40);
}

TEST(FrameList, CopyingADocumentSharesFramesUntilOneIsWritten)
{
    FrameList frames(1000, Frame { SharedBytes(16, 0), SharedBytes(2, 7) });
    const FrameList snapshot = frames;
    frames[500].pixels.set(3, 1);
    EXPECT_EQ(snapshot[500].pixels[3], 0);
    EXPECT_EQ(frames[500].pixels[3], 1);
    EXPECT_TRUE(frames[499].pixels.sharesStorageWith(snapshot[499].pixels));
    EXPECT_FALSE(frames == snapshot);
    frames.resize(3);
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(snapshot.size(), 1000u);
}
