// The programs' operator new (state/large_allocation_new.cpp), linked into this test as into
// the programs.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "huge_page_flags.h"

namespace {

using ostrel::test::AdvisedForHugePages;
using ostrel::test::SystemOffersHugePages;

TEST(LargeAllocationTest, LargeBlocksAreAdvised) {
    std::vector<double> large(2'000'000, 1.5);  // 16 MB
    EXPECT_EQ(large[1'999'999], 1.5);
    if (!SystemOffersHugePages()) GTEST_SKIP() << "no transparent huge pages here";
    EXPECT_TRUE(AdvisedForHugePages(large.data() + large.size() / 2));
}

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

bool Mapped(const void* address) {
    unsigned char resident = 0;
    const auto page = reinterpret_cast<uintptr_t>(address) & ~uintptr_t{4095};
    return mincore(reinterpret_cast<void*>(page), 4096, &resident) == 0 || errno != ENOMEM;
}

// A block of a huge page or more is a mapping of its own that starts on a huge page, and is gone
// once deleted; a smaller one is malloc's.
TEST(LargeAllocationTest, LargeBlocksAreMappingsOfWholeHugePages) {
    for (size_t bytes : {size_t{2} << 20, (size_t{3} << 20) + 8, size_t{17} << 20}) {
        auto* block = static_cast<char*>(::operator new(bytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePage, 0u) << bytes;
        block[0] = block[bytes - 1] = 1;
        ::operator delete(block, bytes);
        EXPECT_FALSE(Mapped(block)) << bytes;
    }
    std::vector<char> small(1 << 20, 'a');
    ::operator delete[](::operator new[](0));
    EXPECT_EQ(small.back(), 'a');
}

// More large blocks alive than the list of mappings holds: the rest come from malloc, and every
// one goes back where it came from, from two threads at once.
TEST(LargeAllocationTest, BlocksBeyondTheListAndFromTwoThreadsGoBackWhereTheyCameFrom) {
    std::vector<void*> many;
    for (int i = 0; i < 300; ++i) many.push_back(::operator new(kHugePage));
    for (void* block : many) static_cast<char*>(block)[kHugePage - 1] = 2;
    for (void* block : many) ::operator delete(block);
    auto churn = [] {
        for (int i = 0; i < 2000; ++i) {
            std::vector<double> list(i % 3 == 0 ? 300'000 : 1000, 1.0);
            if (list.back() != 1.0) std::abort();
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    void* again = ::operator new(kHugePage);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again) % kHugePage, 0u);
    ::operator delete(again);
}

TEST(LargeAllocationTest, FailuresAreReportedAsTheStandardSays) {
    const size_t impossible = SIZE_MAX / 2;
    EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](impossible, std::nothrow), nullptr);
    EXPECT_THROW((void)::operator new(impossible), std::bad_alloc);
    // A new-handler is called until it gives up; here it gives up on the second call.
    static int calls = 0;
    calls = 0;
    std::set_new_handler([] {
        if (++calls == 2) std::set_new_handler(nullptr);
    });
    EXPECT_THROW((void)::operator new[](impossible), std::bad_alloc);
    std::set_new_handler(nullptr);
    EXPECT_EQ(calls, 2);
    void* zero = ::operator new(0);  // a distinct block even for no bytes
    EXPECT_NE(zero, nullptr);
    ::operator delete(zero);
}

}  // namespace
