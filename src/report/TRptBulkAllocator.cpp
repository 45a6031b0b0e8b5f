/*
 * Hands out memory for large blocks by bumping a 64-byte-aligned offset through 2 MiB-aligned
 * anonymous mappings of at least 16 MiB. Each region counts its live blocks and is unmapped as a
 * whole when the count falls to zero. A fixed table of 64 slots under one mutex records the
 * regions, and Free finds a block's region by its address. Requests below kMinBytes go to the
 * ordinary heap. When every slot is taken, a request gets a mapping of its own. Free must receive
 * the same byte count that Allocate received, so that both calls take the same branch.
 */
#include "TRptBulkAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kRegion = std::size_t(16) << 20;
constexpr std::size_t kAlign = 64;
// Caps the regions in use at once; past this, each large block is mapped separately.
constexpr int kRegions = 64;

struct Region
{
    char *base = nullptr; // nullptr: slot free
    std::size_t size = 0;
    std::size_t used = 0;
    // When this reaches zero, the whole region, including any unused tail, is unmapped.
    std::size_t live = 0; // allocations not freed yet
};

// Plain data only: lists freed while the program exits still find their region.
struct Regions
{
    std::mutex mutex;
    Region slots[kRegions];
    // Only this region is bumped into; a region left behind keeps its spare space unused until its
    // blocks are freed.
    int current = -1; // the region new lists go to
};

Regions &regions()
{
    static Regions r;
    return r;
}

std::size_t roundUp(std::size_t v, std::size_t to)
{
    // Rounds v up to a multiple of `to`; for example, roundUp(100, 64) = 128 and roundUp(128, 64)
    // = 128.
    return (v + to - 1) / to * to;
}

// size bytes on a 2 MiB boundary, to be backed with huge pages where the system can.
char *mapRegion(std::size_t size)
{
    // Maps one extra huge page so that a 2 MiB-aligned start with size bytes after it always fits
    // inside the mapping. The unaligned head and the unused tail are then unmapped.
    const std::size_t span = size + kHugePage;
    void *p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    char *raw = static_cast<char *>(p);
    char *base = reinterpret_cast<char *>(roundUp(reinterpret_cast<std::uintptr_t>(raw), kHugePage));
    if (base > raw)
        munmap(raw, static_cast<std::size_t>(base - raw));
    if (const std::size_t tail = static_cast<std::size_t>(raw + span - (base + size)); tail > 0)
        munmap(base + size, tail);
    // MADV_HUGEPAGE is only a hint; its result is ignored, and the region works with ordinary
    // pages too.
    madvise(base, size, MADV_HUGEPAGE);
    return base;
}
} // namespace

namespace TRptBulk {

void *Allocate(std::size_t bytes)
{
    if (bytes < kMinBytes)
        return ::operator new(bytes);
    // Rounding each block to 64 bytes keeps the next bump offset 64-byte aligned.
    const std::size_t need = roundUp(bytes, kAlign);
    Regions &r = regions();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.current >= 0) {
        Region &cur = r.slots[r.current];
        if (cur.size - cur.used >= need) {
            char *p = cur.base + cur.used;
            cur.used += need;
            ++cur.live;
            return p;
        }
    }
    // The current region lacks room, so a new region goes into the first free slot and becomes
    // current. The old region stays mapped while it still has live blocks.
    for (int i = 0; i < kRegions; ++i) {
        Region &slot = r.slots[i];
        if (slot.base)
            continue;
        // A request larger than a region gets a region of its own size, rounded up to 2 MiB; a 20
        // MiB + 1 byte request, for example, maps 22 MiB.
        const std::size_t size = std::max(kRegion, roundUp(need, kHugePage));
        char *base = mapRegion(size);
        if (!base)
            throw std::bad_alloc();
        // The new region starts with this block already counted as used and live.
        slot = {base, size, need, 1};
        r.current = i;
        return base;
    }
    // Every slot taken: a mapping of its own.
    void *p = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

void Free(void *p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    // Small blocks came from operator new in Allocate, because the same byte count picks the same
    // branch.
    if (bytes < kMinBytes) {
        ::operator delete(p);
        return;
    }
    const std::size_t need = roundUp(bytes, kAlign);
    Regions &r = regions();
    std::lock_guard<std::mutex> lock(r.mutex);
    char *c = static_cast<char *>(p);
    // A block belongs to the region whose address range holds it.
    for (int i = 0; i < kRegions; ++i) {
        Region &slot = r.slots[i];
        if (!slot.base || c < slot.base || c >= slot.base + slot.size)
            continue;
        if (--slot.live == 0) {
            munmap(slot.base, slot.size);
            slot = Region();
            // With current reset, the next allocation maps a fresh region instead of bumping into
            // unmapped memory.
            if (r.current == i)
                r.current = -1;
        }
        return;
    }
    // The block is in no region, so it was a separate mapping of exactly `need` bytes.
    munmap(p, need);
}

} // namespace TRptBulk
