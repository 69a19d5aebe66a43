/*
 * Registers resources in slots chained by a free list and turns handles back into pointers.
 * addResource takes the first free slot, advances its counter and packs index, counter and type
 * into the handle; getResource accepts a handle only while its counter equals the slot's.
 */
#include "resources/HandleManager.h"

#include "resources/EngineResource.h"

namespace Engine::epriv {

HandleManager::HandleManager() : entries(std::make_unique<HandleEntry[]>(MAX_ENTRIES)) {
    // The free list links slot i to slot i + 1. Its 12-bit links wrap at 4096, so slot 4095
    // links to 0 and ends the list: at most 4095 objects can be registered.
    for (std::uint32_t i = 0; i + 1 < MAX_ENTRIES; ++i) {
        entries[i].setNextFreeIndex(i + 2);
        entries[i].setCounter(1);
    }
    HandleEntry& last = entries[MAX_ENTRIES - 1];
    last.setNextFreeIndex(1);
    last.setCounter(1);
    last.word |= HandleEntry::END_OF_LIST_BIT;
}

HandleManager::~HandleManager() {
    for (std::uint32_t i = 0; i < MAX_ENTRIES; ++i) {
        delete entries[i].resource;
        entries[i].resource = nullptr;
    }
}

Handle HandleManager::addResource(EngineResource* resource, std::uint32_t type) {
    const std::uint32_t slotIndex = firstFreeEntry;
    const std::uint32_t position = slotIndex - 1;
    // At the end of the list slotIndex is 0, so the unsigned subtraction wraps to 4294967295 and
    // fails this test.
    if (position >= MAX_ENTRIES) return Handle{};

    HandleEntry& slot = entries[position];
    firstFreeEntry = slot.nextFreeIndex();
    slot.setNextFreeIndex(0);
    std::uint32_t counter = (slot.counter() + 1) % 32768;
    // Counters run from 1 to 32767 and skip 0. A fresh slot starts at 1, so its first handle
    // carries 2.
    if (counter == 0) counter = 1;
    slot.setCounter(counter);
    slot.word |= HandleEntry::ACTIVE_BIT;
    slot.resource = resource;
    ++m_ActiveEntryCount;
    return Handle(slotIndex, counter, type);
}

EngineResource* HandleManager::getResource(Handle h) const {
    if (h.index() == 0) return nullptr;
    const HandleEntry& slot = entries[h.index() - 1];
    // Both words keep the counter in bits 12-26, so the masked XOR is zero exactly when the
    // counters agree.
    if (((h.value ^ slot.word) & Handle::COUNTER_MASK) != 0 || !slot.active()) return nullptr;
    return slot.resource;
}

} // namespace Engine::epriv
