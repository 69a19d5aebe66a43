#pragma once
// StableVector: a contiguous, growable array whose elements never move when it grows. It knows
// the most elements it can ever hold, reserves addresses for all of them at the first growth and
// commits memory behind them as it fills (see AddressSpace), so growing costs neither a copy nor
// a move per element and pointers to elements survive growth. Where the platform cannot reserve
// the addresses, it falls back to heap storage that grows by moving its elements, like a vector.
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
        if (count > m_Capacity) grow(count, Touch::Later);
    }

    /// Constructs an element at the end from `args`; on an exception nothing changes.
    template <class... Args> T& emplace_back(Args&&... args) {
        if (m_Size == m_Capacity) grow(m_Size + 1, Touch::Now);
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
            if (count > m_Capacity) grow(count, Touch::Now);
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
        std::swap(m_MaxSize, other.m_MaxSize);
        std::swap(m_Storage, other.m_Storage);
    }

private:
    static_assert(alignof(T) <= 4096, "elements are placed at page boundaries");

    // Whether the elements of a growth are about to be written (emplace_back, resize) or only
    // made room for (reserve).
    enum class Touch { Now, Later };

    void grow(std::size_t minCapacity, Touch touch) {
        if (minCapacity > m_MaxSize) throw std::length_error("StableVector: more elements than its maximum");
        if (m_Storage == Storage::Reserved && m_Data == nullptr) {
            m_Data = static_cast<T*>(AddressSpace::reserve(m_MaxSize * sizeof(T)));
            if (m_Data == nullptr) m_Storage = Storage::Heap;
        }
        if (m_Storage == Storage::Reserved)
            commitUpTo(minCapacity, touch);
        else
            moveToLargerBlock(minCapacity);
    }

    // Commits at least twice what is committed, in whole pages, and in whole huge pages once past
    // the first, so that a large array is backed by huge pages where the platform offers them.
    // A growth that is written at once has its small pages backed in one call rather than one
    // fault per page; huge pages fault once per 2 MiB anyway and are left to the first touch, so
    // that a large array holds no more memory than it has filled.
    void commitUpTo(std::size_t minCapacity, Touch touch) {
        const std::size_t page = AddressSpace::pageSize();
        const std::size_t limit = roundUp(m_MaxSize * sizeof(T), page);
        std::size_t bytes = std::max(minCapacity * sizeof(T), 2 * m_CommittedBytes);
        bytes = roundUp(bytes, bytes >= AddressSpace::HUGE_PAGE ? AddressSpace::HUGE_PAGE : page);
        bytes = std::min(bytes, limit);
        char* const begin = reinterpret_cast<char*>(m_Data) + m_CommittedBytes;
        AddressSpace::commit(begin, bytes - m_CommittedBytes);
        if (touch == Touch::Now && bytes <= AddressSpace::HUGE_PAGE) AddressSpace::populate(begin, bytes - m_CommittedBytes);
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
            AddressSpace::release(m_Data, m_MaxSize * sizeof(T));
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
    std::size_t m_MaxSize;
    Storage m_Storage;
};

} // namespace Engine::epriv
