#pragma once
// PoolAllocator: the allocator of component pools. Small blocks come from the default allocator;
// blocks of 2 MiB and more are aligned to 2 MiB and marked for transparent huge pages where the
// platform has them (Linux, madvise mode), so that filling a large pool takes one page fault per
// 2 MiB instead of one per 4 KiB.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Engine::epriv {

template <class T> struct PoolAllocator {
    using value_type = T;
    static constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

    PoolAllocator() noexcept = default;
    template <class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < HUGE_PAGE || alignof(T) > HUGE_PAGE) return std::allocator<T>().allocate(n);
        const std::size_t rounded = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        void* block = std::aligned_alloc(HUGE_PAGE, rounded);
        if (block == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(block, rounded, MADV_HUGEPAGE); // advice only: failure leaves ordinary pages
#endif
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t n) noexcept {
        if (n * sizeof(T) < HUGE_PAGE || alignof(T) > HUGE_PAGE) {
            std::allocator<T>().deallocate(block, n);
            return;
        }
        std::free(block);
    }

    template <class U> friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) noexcept { return true; }
};

} // namespace Engine::epriv
