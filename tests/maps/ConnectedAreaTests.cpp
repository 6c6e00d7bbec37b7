/*
 * Checks mapcells::forEachConnected against a slow reference: each trial draws a small map and
 * start cell, floods it with a queue, and compares how often each cell was reached.
 */
#include "maps/MapCells.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace pixmoor;

// The row-run search finds exactly the 4-connected area a plain breadth-first
// search finds, each cell once, on random maps of two or three values (ragged
// regions with holes, spirals of one-cell corridors, runs touching the edges).
TEST(ConnectedArea, IsTheFourConnectedAreaEachCellOnce)
{
    // One fixed seed feeds all trials in sequence, so an extra draw anywhere changes every map
    // after it.
    std::mt19937 random(3);
    for (int trial = 0; trial < 300; ++trial) {
        const int64_t width = 1 + int64_t(random() % 40), height = 1 + int64_t(random() % 40);
        ProjectMap map("M", width, height, "T", std::nullopt);
        const uint32_t kinds = 2 + random() % 2;
        std::vector<int> value(size_t(width * height));
        for (int& v : value)
            v = int(random() % kinds);
        const CellPosition start { int64_t(random() % uint32_t(width)), int64_t(random() % uint32_t(height)) };
        const int target = value[size_t(start.column + start.row * width)];
        // The search asks this predicate by row-major index; the map itself is given no values and
        // supplies the dimensions.
        const auto matches = [&](int64_t at) { return value[size_t(at)] == target; };

        std::vector<int> expected(value.size(), 0);
        std::deque<CellPosition> queue { start };
        expected[size_t(start.column + start.row * width)] = 1;
        while (!queue.empty()) {
            const CellPosition cell = queue.front();
            queue.pop_front();
            for (const CellPosition next :
                { CellPosition { cell.column - 1, cell.row }, CellPosition { cell.column + 1, cell.row },
                    CellPosition { cell.column, cell.row - 1 }, CellPosition { cell.column, cell.row + 1 } }) {
                // Must come before the index is formed: column -1 of row 1 would give width - 1,
                // the last cell of row 0.
                if (next.column < 0 || next.row < 0 || next.column >= width || next.row >= height)
                    continue;
                const size_t at = size_t(next.column + next.row * width);
                if (!expected[at] && matches(int64_t(at))) {
                    // Marked when queued, not when taken out, so a cell with several matching
                    // neighbours is queued once.
                    expected[at] = 1;
                    queue.push_back(next);
                }
            }
        }

        // Counts rather than flags, so a cell reported twice shows as 2 against 1.
        std::vector<int> visits(value.size(), 0);
        mapcells::forEachConnected(map, start, matches, [&](CellPosition cell, int64_t at) {
            ASSERT_EQ(at, cell.column + cell.row * width);
            ++visits[size_t(at)];
        });
        ASSERT_EQ(visits, expected) << "trial " << trial << ", " << width << " × " << height;
    }
}
