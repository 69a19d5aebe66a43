#pragma once
// AddressSpace: reserving a range of virtual addresses up front and backing it with memory a
// piece at a time. A container built on it can grow in place: what it holds never moves, and
// nothing is copied when it grows. Reserved but uncommitted addresses cost no memory.

#include <cstddef>

namespace Engine::epriv::AddressSpace {

/// The granularity of commit(): the page size.
[[nodiscard]] std::size_t pageSize();

/// Large commits are rounded to this, so that the platform can back them with huge pages.
inline constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

/**
 * @brief Reserves `bytes` (rounded up to whole pages) of addresses, aligned to HUGE_PAGE when the
 *        reservation is at least that large. Nothing is readable or writable until committed.
 * @return The start of the range, or null when the platform cannot reserve it (no virtual memory,
 *         address-space limit); the caller then allocates its storage in the usual way.
 */
[[nodiscard]] void* reserve(std::size_t bytes);

/**
 * @brief Makes [`begin`, `begin` + `bytes`) of a reserved range readable and writable; its pages
 *        read as zero until written. `begin` and `bytes` are multiples of pageSize().
 * @throws std::bad_alloc when the platform refuses.
 */
void commit(void* begin, std::size_t bytes);

/**
 * @brief Backs committed pages [`begin`, `begin` + `bytes`) with memory now, in one call, instead
 *        of one page fault per page at their first write. Advice only: where the platform cannot,
 *        the pages are backed at first touch as usual.
 */
void populate(void* begin, std::size_t bytes) noexcept;

/// Returns a whole range from reserve(); `bytes` is the value given to reserve().
void release(void* begin, std::size_t bytes) noexcept;

} // namespace Engine::epriv::AddressSpace
