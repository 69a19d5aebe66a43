#pragma once
// Entity: the 32-bit handle of a game object. ID (bits 0-20) is the 1-based slot in its scene's
// entity pool, sceneID (bits 21-27) the 1-based id of the owning scene, versionID (bits 28-31)
// how many times the slot has been recycled, modulo 16. ID 0 is the null entity.

#include <cstdint>

struct Entity {
    std::uint32_t ID : 21;
    std::uint32_t sceneID : 7;
    std::uint32_t versionID : 4;

    static constexpr std::uint32_t ID_MASK = (1u << 21) - 1;      ///< largest ID: 2,097,151
    static constexpr std::uint32_t SCENE_MASK = (1u << 7) - 1;    ///< largest scene id: 127
    static constexpr std::uint32_t VERSION_MASK = (1u << 4) - 1;  ///< versions wrap after 15

    /// The null entity: no slot, no scene.
    constexpr Entity() : ID(0), sceneID(0), versionID(0) {}
    /// `id` and `scene` are masked to their field widths; the version starts at 0.
    constexpr Entity(std::uint32_t id, std::uint32_t scene)
        : ID(id & ID_MASK), sceneID(scene & SCENE_MASK), versionID(0) {}

    /// The whole 32-bit word, low bits first.
    [[nodiscard]] constexpr std::uint32_t data() const {
        return static_cast<std::uint32_t>(ID) | (static_cast<std::uint32_t>(sceneID) << 21) |
               (static_cast<std::uint32_t>(versionID) << 28);
    }
    [[nodiscard]] constexpr bool null() const { return ID == 0; }

    /// Two entities are the same entity when all 32 bits agree.
    friend constexpr bool operator==(const Entity& a, const Entity& b) { return a.data() == b.data(); }
};

static_assert(sizeof(Entity) == 4, "Entity must stay one 32-bit word");
