// The program's own operator new: every large block of the standard containers is mapped on its
// own, in whole huge pages (state/huge_pages.h). Linked into ostrel-batch, the road benchmark and
// the test of this file (allocation_tests); not into the window, where it gained nothing, nor
// into sanitizer builds, which bring their own allocator.
//
// A block from malloc starts just after malloc's header and ends anywhere: the 2 MB stretches at
// its two ends, which it shares with the header or with nothing, stay 4 KB pages, a fault each.
// A block of 8 MB took some 500 such faults, which in a virtual machine cost more than the huge
// pages of the rest. A mapping of whole huge pages, advised before anything touches it, is huge
// pages from end to end. The blocks so mapped are listed, so that operator delete knows them from
// malloc's; a block that finds the list full comes from malloc as before.
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "state/huge_pages.h"

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Blocks from one huge page on are mapped: half of a block just above it may lie in a page it
// does not fill, but the points of a spectrum split in two, or a list that grows by doubling,
// come to this size long before the advice of malloc's blocks would take them.
constexpr size_t kMappedBytes = kHugePage;
constexpr int kListed = 256;  // more large blocks alive at once than any road holds

// Slot i holds a mapped block's address (0: free) and its mapping's length.
std::atomic<uintptr_t> gBlocks[kListed];
std::atomic<size_t> gLengths[kListed];

// A mapping of whole huge pages that starts on one, or nullptr. The kernel places a mapping of
// whole huge pages on a huge page boundary; where it does not, a longer one is trimmed to it.
void* MapHugePages(size_t length) {
    void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    auto begin = reinterpret_cast<uintptr_t>(at);
    if (begin % kHugePage == 0) return at;
    munmap(at, length);
    at = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
              0);
    if (at == MAP_FAILED) return nullptr;
    begin = reinterpret_cast<uintptr_t>(at);
    const uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > begin) munmap(at, aligned - begin);
    if (const uintptr_t tail = begin + kHugePage - aligned; tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    return reinterpret_cast<void*>(aligned);
}

// A large block mapped on its own and listed, or nullptr (the caller then asks malloc).
void* MapLargeBlock(size_t size) {
    if (size > SIZE_MAX - kHugePage) return nullptr;
    const size_t length = (size + kHugePage - 1) & ~(kHugePage - 1);
    for (int i = 0; i < kListed; ++i) {
        uintptr_t expected = 0;
        if (gBlocks[i].load(std::memory_order_relaxed) != 0) continue;
        // The slot is claimed with a placeholder first, so that no other thread takes it while
        // the mapping is made.
        if (!gBlocks[i].compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
        void* block = MapHugePages(length);
        if (block == nullptr) {
            gBlocks[i].store(0, std::memory_order_release);
            return nullptr;
        }
        ostrel::AdviseHugePages(block, length);
        gLengths[i].store(length, std::memory_order_relaxed);
        gBlocks[i].store(reinterpret_cast<uintptr_t>(block), std::memory_order_release);
        return block;
    }
    return nullptr;
}

// Unmaps the block when it is a listed one.
bool UnmapLargeBlock(void* block) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    if (address == 0 || address % kHugePage != 0) return false;
    for (int i = 0; i < kListed; ++i) {
        if (gBlocks[i].load(std::memory_order_acquire) != address) continue;
        const size_t length = gLengths[i].load(std::memory_order_relaxed);
        // Unlisted before it is unmapped: once unmapped, the address may come back from mmap
        // to another thread, which must not find this entry.
        gBlocks[i].store(0, std::memory_order_release);
        munmap(block, length);
        return true;
    }
    return false;
}

void* Allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size >= kMappedBytes)
        if (void* block = MapLargeBlock(size)) return block;
    for (;;) {
        if (void* block = std::malloc(size)) {
            // A fresh block's pages are still untouched (malloc writes only its header before
            // it), so most of them come as huge pages; a block reused from the heap keeps its
            // pages.
            if (size >= ostrel::kHugePageAdviceBytes) ostrel::AdviseHugePages(block, size);
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* AllocateNoThrow(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void Release(void* block) noexcept {
    if (!UnmapLargeBlock(block)) std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}

void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
