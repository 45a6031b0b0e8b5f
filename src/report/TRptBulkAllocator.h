#pragma once

#include <cstddef>
#include <new>

// Storage for the item lists of laid-out pages. A report of a month of hours holds some ten megabytes
// of items in fresh memory, and backing it 4 KiB page by page on first touch cost more than all the
// report's formatting (several microseconds a page on a virtual machine). Large lists are therefore
// placed one after the other in regions that the system may back with 2 MiB pages; a region is handed
// back when the last list in it is freed. Small lists come from the ordinary heap.
namespace TRptBulk {
constexpr std::size_t kMinBytes = 256 * 1024;
void *Allocate(std::size_t bytes);
void Free(void *p, std::size_t bytes) noexcept;
} // namespace TRptBulk

template<class T> struct TRptBulkAllocator
{
    using value_type = T;

    TRptBulkAllocator() noexcept = default;
    template<class U> TRptBulkAllocator(const TRptBulkAllocator<U> &) noexcept {}

    T *allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(TRptBulk::Allocate(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept { TRptBulk::Free(p, n * sizeof(T)); }

    template<class U> bool operator==(const TRptBulkAllocator<U> &) const noexcept { return true; }
};
