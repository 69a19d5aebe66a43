#pragma once
// Process-wide component type ids. A type gets the next id the first time it is registered and
// keeps it for the whole run; the id indexes every scene's pools and systems and fixes the order
// in which systems run.
//
// Lookups sit on every component access, so the id is also cached in a per-type variable that
// registration fills: the registered case is one load and one compare, with no hashing. The map
// remains the table of record.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace Engine::epriv {

namespace detail {
inline constexpr std::uint32_t UNREGISTERED_TYPE = std::numeric_limits<std::uint32_t>::max();

/// The table of record: run-time type identity to id. Never cleared.
inline std::unordered_map<std::type_index, std::uint32_t> componentTypeIDs;
/// The next id to hand out.
inline std::uint32_t componentTypeCounter = 0;
/// Per-type copy of the id in `componentTypeIDs`, filled by registerComponent.
template <class T> inline std::uint32_t cachedComponentTypeID = UNREGISTERED_TYPE;
} // namespace detail

/**
 * @brief Gives T the next component type id unless it already has one.
 * @return T's id (the same on every call for T).
 * @note Main thread only.
 */
template <class T> std::uint32_t registerComponent() {
    auto [it, inserted] = detail::componentTypeIDs.try_emplace(std::type_index(typeid(T)), detail::componentTypeCounter);
    if (inserted) ++detail::componentTypeCounter;
    detail::cachedComponentTypeID<T> = it->second;
    return it->second;
}

/**
 * @brief The id registered for T.
 * @throws std::out_of_range "Unable to find key in unordered_map." when T was never registered.
 */
template <class T> [[nodiscard]] inline std::uint32_t getComponentTypeID() {
    const std::uint32_t id = detail::cachedComponentTypeID<T>;
    if (id == detail::UNREGISTERED_TYPE) [[unlikely]]
        throw std::out_of_range("Unable to find key in unordered_map.");
    return id;
}

/// Number of component types registered so far.
[[nodiscard]] inline std::uint32_t registeredComponentTypeCount() { return detail::componentTypeCounter; }

} // namespace Engine::epriv
