#pragma once
// AllocationCounter: counts every heap allocation of the process, compiled only into benchmarks and
// the test of a steady frame.
// AllocationCounter.cpp replaces the global operator new and delete (every form) and the
// malloc family (malloc, calloc, realloc, aligned and page-aligned allocation); each counts one
// allocation and hands the work to the C library's own allocator. Allocations on the thread that
// called `markMainThread` are counted apart: that is the engine's thread, while the others
// include the GL driver's worker threads. Of the main thread's allocations, those whose direct
// caller is the GL driver or the X libraries are counted apart again: the engine cannot avoid
// them, and the rest are the engine's own (its code, the C++ library, SFML, Bullet).
//
// Linking AllocationCounter.cpp into a program is what switches counting on; nothing else in the
// project sees it.

#include <cstdint>

namespace bench {

struct AllocationCount {
    std::uint64_t mainThread = 0; ///< allocations made on the marked thread
    std::uint64_t allThreads = 0; ///< allocations made on any thread
    std::uint64_t mainThreadBytes = 0;
    /// Of `mainThread`, those the GL driver or the X libraries made themselves.
    std::uint64_t mainThreadSystem = 0;
};

/// Makes the calling thread the one counted as the main thread.
void markMainThread();

/**
 * @brief While on, every allocation the engine makes on the main thread (not those of the GL
 * driver) writes a line "alloc SIZE" and its call stack to standard error, for finding where a
 * frame allocates (resolve the module offsets with addr2line -f -C -e MODULE).
 */
void setTracing(bool on);

/**
 * @brief While on, main-thread allocations are told apart into the GL driver's and the engine's
 * (the `system` count). Off by default: the test is slow, and start-up allocates millions of times.
 */
void setClassifying(bool on);

/// The allocations since the process started.
[[nodiscard]] AllocationCount allocationCount();

/// `after` less `before`, field by field.
[[nodiscard]] inline AllocationCount operator-(const AllocationCount& after, const AllocationCount& before) {
    return {after.mainThread - before.mainThread, after.allThreads - before.allThreads,
            after.mainThreadBytes - before.mainThreadBytes, after.mainThreadSystem - before.mainThreadSystem};
}

} // namespace bench
