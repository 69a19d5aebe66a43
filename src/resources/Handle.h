#pragma once
// Handle: the 32-bit name of a registered resource. Bits 0-11 hold the 1-based slot index,
// bits 12-26 the slot's reuse counter at issue time, bits 27-31 the resource type.

#include <cstdint>

namespace Engine {

/// Resource type codes stored in a handle. 0 marks the null handle.
enum class ResourceType : std::uint32_t {
    Empty = 0,
    Texture = 1,
    Mesh = 2,
    Material = 3,
    Font = 6,
    Sound = 7,
};

struct Handle {
    static constexpr std::uint32_t INDEX_MASK = 0xFFFu;
    static constexpr std::uint32_t COUNTER_MASK = 0x7FFF000u;
    static constexpr std::uint32_t COUNTER_SHIFT = 12;
    static constexpr std::uint32_t TYPE_SHIFT = 27;
    /// Every value below this has type 0 and is the null handle.
    static constexpr std::uint32_t FIRST_TYPED = 1u << TYPE_SHIFT;

    std::uint32_t value = 0;

    constexpr Handle() = default;
    constexpr explicit Handle(std::uint32_t raw) : value(raw) {}
    constexpr Handle(std::uint32_t index, std::uint32_t counter, std::uint32_t type)
        : value((counter << COUNTER_SHIFT) | (index & INDEX_MASK) | (type << TYPE_SHIFT)) {}

    [[nodiscard]] constexpr std::uint32_t index() const { return value & INDEX_MASK; }
    [[nodiscard]] constexpr std::uint32_t counter() const { return (value & COUNTER_MASK) >> COUNTER_SHIFT; }
    [[nodiscard]] constexpr std::uint32_t type() const { return value >> TYPE_SHIFT; }
    [[nodiscard]] constexpr bool null() const { return value < FIRST_TYPED; }
    constexpr explicit operator bool() const { return !null(); }
    constexpr explicit operator std::uint32_t() const { return value; }
    friend constexpr bool operator==(Handle a, Handle b) = default;
};

} // namespace Engine
