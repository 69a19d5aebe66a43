/*
 * Puts a tally in front of glibc's allocator: each replaced entry point calls `count`, then a
 * `__libc_` function. The operators go to those functions directly instead of through the replaced
 * malloc, so one `new` is counted once. Each entry point passes down its own return address, from
 * which `count` can tell the driver's allocations from the engine's. The counters only grow and
 * frees leave them alone, so a measurement is the difference of two `allocationCount` results. The
 * main-thread figures stay at zero until `markMainThread` has run.
 */
#include "support/AllocationCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// glibc's own allocator entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* pointer);
}

namespace {

// Plain atomics and a thread id: counting must not itself allocate, and runs before main.
std::atomic<std::uint64_t> gAllThreads{0};
std::atomic<std::uint64_t> gMainThread{0};
std::atomic<std::uint64_t> gMainThreadBytes{0};
// Says whether gMainThreadId has been set, since a pthread_t has no portable value that means
// "none".
std::atomic<bool> gMainThreadKnown{false};
pthread_t gMainThreadId{};
std::atomic<std::uint64_t> gMainThreadSystem{0};
std::atomic<bool> gTracing{false};
// Telling the GL driver's allocations from ours takes a dladdr each, which searches the loaded
// libraries under a lock: only done while a measurement wants it, not through start-up's millions.
std::atomic<bool> gClassifying{false};
// Breaks recursion: an allocation made while a trace is being written is still counted but starts
// no trace of its own. It needs no atomic because `count` reads it only after finding itself on
// the main thread.
bool gInTrace = false; // main thread only

// Writes "alloc SIZE" and then the stack, one frame a line, without allocating (backtrace was
// primed by setTracing).
void traceAllocation(std::size_t size) {
    gInTrace = true;
    void* frames[14];
    const int depth = backtrace(frames, 14);
    // Large enough for any size: 6 characters, up to 20 digits, the newline and the terminator
    // make 28.
    char line[40];
    const int length = std::snprintf(line, sizeof(line), "alloc %zu\n", size);
    [[maybe_unused]] const ssize_t written = write(2, line, static_cast<std::size_t>(length));
    // The two innermost frames are left out, so at most 12 lines follow the size.
    if (depth > 2) backtrace_symbols_fd(frames + 2, depth - 2, 2);
    gInTrace = false;
}

// Whether `caller` lies in the GL driver or the X libraries (Mesa's software rasteriser bins
// every draw on the calling thread and allocates as it goes).
bool isSystemCaller(void* caller) {
    Dl_info info{};
    // An address that belongs to no loaded library counts as the engine's.
    if (dladdr(caller, &info) == 0 || info.dli_fname == nullptr) return false;
    // Matches anywhere in the library's path, so "libX" covers both libX11 and libXext.
    for (const char* part : {"dri.so", "libGL", "libgallium", "libLLVM", "libglapi", "libX", "libxcb", "libdrm"})
        if (std::strstr(info.dli_fname, part) != nullptr) return true;
    return false;
}

inline void count(std::size_t size, void* caller) {
    // Relaxed order is enough for the tallies: no other data is published through them.
    gAllThreads.fetch_add(1, std::memory_order_relaxed);
    // The acquire pairs with the release in `markMainThread`: a thread that sees the flag set also
    // sees the id.
    if (gMainThreadKnown.load(std::memory_order_acquire) && pthread_equal(pthread_self(), gMainThreadId)) {
        gMainThread.fetch_add(1, std::memory_order_relaxed);
        // The flag is tested first to spare the dladdr search. While it is off, `system` stays
        // false, so the system count stands still and tracing lists the driver's allocations as
        // well.
        const bool system = gClassifying.load(std::memory_order_relaxed) && isSystemCaller(caller);
        if (system) gMainThreadSystem.fetch_add(1, std::memory_order_relaxed);
        gMainThreadBytes.fetch_add(size, std::memory_order_relaxed);
        if (!system && gTracing.load(std::memory_order_relaxed) && !gInTrace) traceAllocation(size);
    }
}

void* allocate(std::size_t size, void* caller) {
    count(size, caller);
    // operator new must return a non-null pointer even for size 0, whereas malloc(0) may return
    // null, which would be taken for exhaustion here. The tally still receives the size asked for.
    void* p = __libc_malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment, void* caller) {
    count(size, caller);
    void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// The nothrow forms leave the null result to the caller, where `allocate` throws.
void* allocateNoThrow(std::size_t size, void* caller) noexcept {
    count(size, caller);
    return __libc_malloc(size == 0 ? 1 : size);
}

void* allocateAlignedNoThrow(std::size_t size, std::align_val_t alignment, void* caller) noexcept {
    count(size, caller);
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

} // namespace

namespace bench {

void markMainThread() {
    // The id must be written before the flag is released, or another thread could compare itself
    // with an unset id. Allocations this thread made earlier remain in the all-threads count only.
    gMainThreadId = pthread_self();
    gMainThreadKnown.store(true, std::memory_order_release);
}

void setTracing(bool on) {
    if (on) {
        // The first backtrace loads the unwinder, which allocates: do it before tracing starts.
        void* frames[4];
        backtrace(frames, 4);
    }
    gTracing.store(on, std::memory_order_relaxed);
}

void setClassifying(bool on) { gClassifying.store(on, std::memory_order_relaxed); }

AllocationCount allocationCount() {
    // The order follows the fields of AllocationCount. Each counter is loaded separately, so the
    // four values are not one snapshot while other threads allocate.
    return {gMainThread.load(std::memory_order_relaxed), gAllThreads.load(std::memory_order_relaxed),
            gMainThreadBytes.load(std::memory_order_relaxed), gMainThreadSystem.load(std::memory_order_relaxed)};
}

} // namespace bench

// -------------------------------------------------------------------------------------------------
// The malloc family
// -------------------------------------------------------------------------------------------------

extern "C" {

void* malloc(std::size_t size) {
    // The return address has to be taken in the replaced function itself; taken inside `count`, it
    // would point into this code instead of at the caller of malloc.
    count(size, __builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(std::size_t countOf, std::size_t size) {
    // The product serves only the byte tally; glibc receives both factors and checks their
    // overflow itself.
    count(countOf * size, __builtin_return_address(0));
    return __libc_calloc(countOf, size);
}

void* realloc(void* pointer, std::size_t size) {
    // Counts one allocation of the full new size, even when the block grows in place or shrinks:
    // going from 100 to 150 bytes adds 150, not 50.
    count(size, __builtin_return_address(0));
    return __libc_realloc(pointer, size);
}

void free(void* pointer) { __libc_free(pointer); }

void* memalign(std::size_t alignment, std::size_t size) {
    count(size, __builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    count(size, __builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    // Refused requests return before being counted. An alignment of 24 is a multiple of an 8-byte
    // pointer but no power of two: 24 & 23 is 16, so it yields EINVAL.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    count(size, __builtin_return_address(0));
    void* p = __libc_memalign(alignment, size);
    // Failure is reported through the return value, and `*result` keeps its old content.
    if (p == nullptr) return ENOMEM;
    *result = p;
    return 0;
}

void* valloc(std::size_t size) {
    count(size, __builtin_return_address(0));
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size) {
    count(size, __builtin_return_address(0));
    return __libc_pvalloc(size);
}

} // extern "C"

// -------------------------------------------------------------------------------------------------
// Global operator new and delete
// -------------------------------------------------------------------------------------------------

void* operator new(std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size, __builtin_return_address(0)); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a, __builtin_return_address(0)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a, __builtin_return_address(0)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAlignedNoThrow(size, a, __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAlignedNoThrow(size, a, __builtin_return_address(0));
}

// Every form of delete can ignore size and alignment, because glibc's free accepts blocks from
// both __libc_malloc and __libc_memalign.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
