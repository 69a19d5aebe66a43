#pragma once
// StableVector: a contiguous, growable array whose elements never move when it grows. It knows
// the most elements it can ever hold, reserves addresses for all of them at the first growth and
// commits memory behind them as it fills (see AddressSpace), so growing costs neither a copy nor
// a move per element and pointers to elements survive growth. Its first HEAD_BYTES live in small
// pages, backed a growth step at a time in one call; the rest in huge pages where the platform
// has them, so a large array costs about one page fault per 2 MiB however it was grown and a
// small one holds no huge page. Where the platform cannot reserve the addresses, it falls back to
// heap storage that grows by moving its elements, like a vector.
//
// Only growth is stable: pop_back() and assignment through operator[] change elements in place,
// as usual.

#include "ecs/AddressSpace.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Engine::epriv {

/// Where a StableVector keeps its elements.
enum class StableStorage {
    Reserved, ///< reserved addresses, committed as needed; growth never moves elements
    Heap,     ///< the heap; growth moves the elements to a larger block
};

template <class T> class StableVector {
public:
    using Storage = StableStorage;

    /// The first bytes of a reserved array, backed by small pages; the rest by huge pages.
    static constexpr std::size_t HEAD_BYTES = std::size_t(256) << 10;

    /**
     * @param maxSize the most elements this array can ever hold; growing past it throws
     *        std::length_error.
     * @param storage Reserved falls back to Heap by itself where addresses cannot be reserved;
     *        Heap is for platforms and tests that want the moving kind.
     */
    explicit StableVector(std::size_t maxSize, Storage storage = Storage::Reserved) noexcept
        : m_MaxSize(std::min(maxSize, std::numeric_limits<std::size_t>::max() / sizeof(T))), m_Storage(storage) {}
    ~StableVector() {
        clear();
        releaseStorage();
    }
    StableVector(const StableVector&) = delete; // owns its range; nothing copies a pool
    StableVector& operator=(const StableVector&) = delete;

    [[nodiscard]] std::size_t size() const noexcept { return m_Size; }
    [[nodiscard]] bool empty() const noexcept { return m_Size == 0; }
    /// Elements that fit before the next growth.
    [[nodiscard]] std::size_t capacity() const noexcept { return m_Capacity; }
    [[nodiscard]] std::size_t maxSize() const noexcept { return m_MaxSize; }
    /// Where the elements live now (Reserved may have fallen back to Heap at the first growth).
    [[nodiscard]] Storage storage() const noexcept { return m_Storage; }

    [[nodiscard]] T* data() noexcept { return m_Data; }
    [[nodiscard]] const T* data() const noexcept { return m_Data; }
    [[nodiscard]] T* begin() noexcept { return m_Data; }
    [[nodiscard]] T* end() noexcept { return m_Data + m_Size; }
    [[nodiscard]] const T* begin() const noexcept { return m_Data; }
    [[nodiscard]] const T* end() const noexcept { return m_Data + m_Size; }
    [[nodiscard]] T& operator[](std::size_t i) noexcept { return m_Data[i]; }
    [[nodiscard]] const T& operator[](std::size_t i) const noexcept { return m_Data[i]; }
    [[nodiscard]] T& back() noexcept { return m_Data[m_Size - 1]; }
    [[nodiscard]] const T& back() const noexcept { return m_Data[m_Size - 1]; }
    operator std::span<T>() noexcept { return {m_Data, m_Size}; }
    operator std::span<const T>() const noexcept { return {m_Data, m_Size}; }

    /// Makes room for `count` elements in all. @throws std::length_error past maxSize().
    void reserve(std::size_t count) {
        if (count > m_Capacity) grow(count);
    }

    /// Constructs an element at the end from `args`; on an exception nothing changes.
    template <class... Args> T& emplace_back(Args&&... args) {
        if (m_Size == m_Capacity) grow(m_Size + 1);
        T* slot = ::new (static_cast<void*>(m_Data + m_Size)) T(std::forward<Args>(args)...);
        ++m_Size;
        return *slot;
    }
    void push_back(const T& value) { emplace_back(value); }

    /// Destroys the last element. The array must not be empty.
    void pop_back() noexcept {
        --m_Size;
        std::destroy_at(m_Data + m_Size);
    }

    /// Grows with copies of `value` or destroys elements from the end until size() is `count`.
    void resize(std::size_t count, const T& value) {
        if (count > m_Size) {
            reserve(count);
            std::uninitialized_fill(m_Data + m_Size, m_Data + count, value);
        } else {
            std::destroy(m_Data + count, m_Data + m_Size);
        }
        m_Size = count;
    }

    /// Destroys the elements from position `count` on; nothing happens when size() <= `count`.
    void truncate(std::size_t count) noexcept {
        if (count >= m_Size) return;
        std::destroy(m_Data + count, m_Data + m_Size);
        m_Size = count;
    }

    /// Destroys every element; the storage stays.
    void clear() noexcept { truncate(0); }

    /// Exchanges elements and storage with `other`; no element moves.
    void swap(StableVector& other) noexcept {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
        std::swap(m_CommittedBytes, other.m_CommittedBytes);
        std::swap(m_Offset, other.m_Offset);
        std::swap(m_HeadBytes, other.m_HeadBytes);
        std::swap(m_LimitBytes, other.m_LimitBytes);
        std::swap(m_MaxSize, other.m_MaxSize);
        std::swap(m_Storage, other.m_Storage);
    }

private:
    static_assert(alignof(T) <= 4096, "elements are placed at page boundaries");

    void grow(std::size_t minCapacity) {
        if (minCapacity > m_MaxSize) throw std::length_error("StableVector: more elements than its maximum");
        if (m_Storage == Storage::Reserved && m_Data == nullptr) reserveRange();
        if (m_Storage == Storage::Reserved)
            commitUpTo(minCapacity);
        else
            moveToLargerBlock(minCapacity);
    }

    // The range holds a head of small pages and then whole huge pages: an array larger than the
    // head starts HEAD_BYTES before a huge-page boundary, so that what it holds past its head is
    // backed by huge pages however it grows, where the platform offers them. An array that never
    // outgrows its head (the lists of a small scene) stays in small pages.
    void reserveRange() {
        const std::size_t page = AddressSpace::pageSize();
        const std::size_t bytes = roundUp(m_MaxSize * sizeof(T), page);
        if (bytes <= HEAD_BYTES) {
            m_Offset = 0;
            m_HeadBytes = m_LimitBytes = bytes;
        } else {
            m_Offset = AddressSpace::HUGE_PAGE - HEAD_BYTES;
            m_HeadBytes = HEAD_BYTES;
            m_LimitBytes = HEAD_BYTES + roundUp(bytes - HEAD_BYTES, AddressSpace::HUGE_PAGE);
        }
        char* const range = static_cast<char*>(AddressSpace::reserve(m_Offset + m_LimitBytes));
        if (range == nullptr)
            m_Storage = Storage::Heap;
        else
            m_Data = reinterpret_cast<T*>(range + m_Offset);
    }

    // Commits at least twice what is committed: in whole pages within the head, in whole huge
    // pages past it. The small pages of the head are backed in one call rather than one fault per
    // page, so the head holds at most twice what the array needs of it; huge pages fault once per
    // 2 MiB anyway and are left to their first touch, so that past its head an array holds at
    // most one huge page more than it has filled.
    void commitUpTo(std::size_t minCapacity) {
        std::size_t bytes = std::max(minCapacity * sizeof(T), 2 * m_CommittedBytes);
        bytes = bytes <= m_HeadBytes ? roundUp(bytes, AddressSpace::pageSize())
                                     : m_HeadBytes + roundUp(bytes - m_HeadBytes, AddressSpace::HUGE_PAGE);
        bytes = std::min(bytes, m_LimitBytes);
        char* const begin = reinterpret_cast<char*>(m_Data) + m_CommittedBytes;
        AddressSpace::commit(begin, bytes - m_CommittedBytes);
        if (m_CommittedBytes < m_HeadBytes)
            AddressSpace::populate(begin, std::min(bytes, m_HeadBytes) - m_CommittedBytes);
        m_CommittedBytes = bytes;
        m_Capacity = std::min(m_MaxSize, bytes / sizeof(T));
    }

    // The vector's way: a block twice as large, the elements moved over (copied when their move
    // may throw and they can be copied, so that a failure leaves this array as it was).
    void moveToLargerBlock(std::size_t minCapacity) {
        const std::size_t capacity = std::min(m_MaxSize, std::max({minCapacity, 2 * m_Capacity, std::size_t(4)}));
        T* block = static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t(alignof(T))));
        try {
            if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>)
                std::uninitialized_move(m_Data, m_Data + m_Size, block);
            else
                std::uninitialized_copy(m_Data, m_Data + m_Size, block);
        } catch (...) {
            ::operator delete(block, std::align_val_t(alignof(T)));
            throw;
        }
        std::destroy(m_Data, m_Data + m_Size);
        releaseStorage();
        m_Data = block;
        m_Capacity = capacity;
    }

    void releaseStorage() noexcept {
        if (m_Data == nullptr) return;
        if (m_Storage == Storage::Reserved)
            AddressSpace::release(reinterpret_cast<char*>(m_Data) - m_Offset, m_Offset + m_LimitBytes);
        else
            ::operator delete(m_Data, std::align_val_t(alignof(T)));
        m_Data = nullptr;
        m_Capacity = 0;
        m_CommittedBytes = 0;
    }

    static std::size_t roundUp(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

    T* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
    std::size_t m_CommittedBytes = 0;
    std::size_t m_Offset = 0;     // reserved bytes before m_Data
    std::size_t m_HeadBytes = 0;  // bytes from m_Data kept in small pages
    std::size_t m_LimitBytes = 0; // reserved bytes from m_Data
    std::size_t m_MaxSize;
    Storage m_Storage;
};

} // namespace Engine::epriv
