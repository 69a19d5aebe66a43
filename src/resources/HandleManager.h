#pragma once
// HandleManager: the fixed table of handle slots in which resources are registered. The table
// owns what is registered and deletes it, in slot order, when it is destroyed.

#include "resources/Handle.h"

#include <cstdint>
#include <memory>

namespace Engine {

class EngineResource;

namespace epriv {

/// One slot: a packed word (next free index, reuse counter, active, end of list) and the object.
struct HandleEntry {
    static constexpr std::uint32_t NEXT_FREE_MASK = 0xFFFu;
    static constexpr std::uint32_t ACTIVE_BIT = 1u << 27;
    static constexpr std::uint32_t END_OF_LIST_BIT = 1u << 28;

    std::uint32_t word = 0;
    EngineResource* resource = nullptr;

    [[nodiscard]] std::uint32_t nextFreeIndex() const { return word & NEXT_FREE_MASK; }
    [[nodiscard]] std::uint32_t counter() const { return (word & Handle::COUNTER_MASK) >> Handle::COUNTER_SHIFT; }
    [[nodiscard]] bool active() const { return (word & ACTIVE_BIT) != 0; }
    [[nodiscard]] bool endOfList() const { return (word & END_OF_LIST_BIT) != 0; }
    void setNextFreeIndex(std::uint32_t i) { word = (word & ~NEXT_FREE_MASK) | (i & NEXT_FREE_MASK); }
    void setCounter(std::uint32_t c) {
        word = (word & ~Handle::COUNTER_MASK) | ((c << Handle::COUNTER_SHIFT) & Handle::COUNTER_MASK);
    }
};

class HandleManager final {
public:
    static constexpr std::uint32_t MAX_ENTRIES = 32768;

    HandleManager();
    ~HandleManager();
    HandleManager(const HandleManager&) = delete; // owns what is registered
    HandleManager& operator=(const HandleManager&) = delete;

    /// Registers `resource` under `type` and takes ownership; the null handle when the table is
    /// full (the table was full before the call and `resource` stays the caller's).
    Handle addResource(EngineResource* resource, std::uint32_t type);
    /// Validated lookup: null for a stale, forged or never-issued handle.
    [[nodiscard]] EngineResource* getResource(Handle h) const;
    /// Fast lookup for handles the engine issued: null only for the null handle.
    [[nodiscard]] EngineResource* getResourceUnchecked(Handle h) const {
        if (h.value < Handle::FIRST_TYPED || h.index() == 0) return nullptr;
        return entries[h.index() - 1].resource;
    }

    [[nodiscard]] std::uint32_t maxEntries() const { return MAX_ENTRIES; }
    [[nodiscard]] std::int32_t activeEntryCount() const { return m_ActiveEntryCount; }
    [[nodiscard]] const HandleEntry& entry(std::uint32_t position) const { return entries[position]; }

private:
    std::int32_t m_ActiveEntryCount = 0;
    std::uint32_t firstFreeEntry = 1;
    std::unique_ptr<HandleEntry[]> entries;
};

} // namespace epriv
} // namespace Engine
