#include "document/FrameList.hpp"
#include "document/SharedList.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
