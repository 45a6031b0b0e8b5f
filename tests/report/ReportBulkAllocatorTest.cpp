#include "TRptBulkAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {
using List = std::vector<std::uint64_t, TRptBulkAllocator<std::uint64_t>>;

std::uint64_t mark(std::size_t list, std::size_t i)
{
    return (static_cast<std::uint64_t>(list) << 40) ^ (i * 0x9E3779B97F4A7C15ull);
}
} // namespace

// Lists small and large, growing past the size of a region, freed in any order while others are still
// filled: every value stays where it was written.
TEST(ReportBulkAllocator, ListsKeepTheirValuesThroughGrowthAndFreesInAnyOrder)
{
    std::mt19937 rng(3);
    std::vector<List> lists;
    const std::size_t sizes[] = {10, 40000, 100000, 3000000, 70000, 5, 500000};
    for (int round = 0; round < 3; ++round) {
        for (const std::size_t n : sizes) {
            List &l = lists.emplace_back();
            const std::size_t id = lists.size();
            for (std::size_t i = 0; i < n; ++i) // grows by doubling through both kinds of storage
                l.push_back(mark(id, i));
        }
        // Free about half of them, at random.
        for (std::size_t k = 0; k < lists.size(); ++k)
            if (rng() % 2)
                List().swap(lists[k]);
        for (std::size_t k = 0; k < lists.size(); ++k)
            for (std::size_t i = 0; i < lists[k].size(); ++i)
                ASSERT_EQ(lists[k][i], mark(k + 1, i)) << "list " << k << " item " << i;
    }
    lists.clear();
    // Everything freed: a new list still works.
    List again(1 << 20, 7);
    EXPECT_EQ(again.front() + again.back(), 14u);
}
