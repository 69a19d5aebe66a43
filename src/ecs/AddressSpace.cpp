#include "ecs/AddressSpace.h"

#include <cstdint>
#include <new>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define QUORVO_HAS_MMAP 1
#endif

namespace Engine::epriv::AddressSpace {

namespace {

std::size_t roundUp(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

} // namespace

std::size_t pageSize() {
#if defined(_WIN32)
    static const std::size_t size = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
#elif defined(QUORVO_HAS_MMAP)
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
#else
    return 4096;
#endif
}

#if defined(_WIN32)

// Windows reserves at 64 KiB granularity; large pages need a privilege, so no huge pages here.
void* reserve(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, roundUp(bytes, pageSize()), MEM_RESERVE, PAGE_NOACCESS);
}

void commit(void* begin, std::size_t bytes) {
    if (bytes == 0) return;
    if (VirtualAlloc(begin, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) throw std::bad_alloc();
}

// Left to the first touch of each page here.
void populate(void*, std::size_t) noexcept {}

void release(void* begin, std::size_t) noexcept {
    if (begin != nullptr) VirtualFree(begin, 0, MEM_RELEASE);
}

#elif defined(QUORVO_HAS_MMAP)

namespace {

// Reservations of a huge page or more are aligned to one: an anonymous mapping is only page
// aligned, so map one huge page more and unmap the unaligned head and the excess tail.
std::size_t mappedSize(std::size_t bytes) {
    const std::size_t size = roundUp(bytes, pageSize());
    return size >= HUGE_PAGE ? roundUp(size, HUGE_PAGE) : size;
}

} // namespace

void* reserve(std::size_t bytes) {
    if (bytes == 0 || bytes > (std::size_t(1) << 46)) return nullptr;
    const std::size_t size = mappedSize(bytes);
    const std::size_t slack = size >= HUGE_PAGE ? HUGE_PAGE : 0;
    // PROT_NONE and MAP_NORESERVE: the range counts against no memory limit until committed.
    void* raw = mmap(nullptr, size + slack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = slack != 0 ? (start + HUGE_PAGE - 1) & ~std::uintptr_t(HUGE_PAGE - 1) : start;
    if (aligned != start) munmap(raw, aligned - start);
    if (const std::size_t tail = start + size + slack - (aligned + size); tail != 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
#if defined(MADV_HUGEPAGE)
    // Advice only: where the kernel has no transparent huge pages, ordinary pages are used.
    if (slack != 0) madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void commit(void* begin, std::size_t bytes) {
    if (bytes == 0) return;
    if (mprotect(begin, bytes, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
}

void populate([[maybe_unused]] void* begin, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(MADV_POPULATE_WRITE)
    // Linux 5.14 and later; older kernels refuse the advice and the pages fault in as usual.
    if (bytes != 0) madvise(begin, bytes, MADV_POPULATE_WRITE);
#endif
}

void release(void* begin, std::size_t bytes) noexcept {
    if (begin != nullptr) munmap(begin, mappedSize(bytes));
}

#else

void* reserve(std::size_t) { return nullptr; }
void commit(void*, std::size_t) { throw std::bad_alloc(); }
void populate(void*, std::size_t) noexcept {}
void release(void*, std::size_t) noexcept {}

#endif

} // namespace Engine::epriv::AddressSpace
