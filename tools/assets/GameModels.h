#pragma once
// The game's procedural models: the ship "Dreadnaught", the tunnel tube and the two ribbons.
// All are built in model units and prepared (tangent space, welding) like imported meshes.
//
// Scale contract with the tunnel scene: the ship sits at the origin at scale 1, its nose towards
// -z, about 5 units long; the tube has radius 1 around the z axis and is scaled by 5000 (the inner
// one by 1900 across); its texture repeats every 12.112 / 4 units of length so that the jump back
// after 12.112 units is seamless; ribbons repeat every 20 / 4 units for the same reason.

#include "MeshBuilder.h"
#include "MeshPreparation.h"

namespace Engine::tools {

/// Regions of the ship's texture atlas (diffuse, normal and glow maps share the layout).
namespace ShipAtlas {
inline constexpr UVRect HULL{0.0f, 0.0f, 1.0f, 0.5f};          ///< u along the length, v around
inline constexpr UVRect WING{0.0f, 0.5f, 0.5f, 0.75f};         ///< u along the span, v along the chord
inline constexpr UVRect BRIDGE{0.5f, 0.5f, 1.0f, 0.75f};       ///< u around, v up (window band in the middle)
inline constexpr UVRect ENGINE_WALL{0.0f, 0.75f, 0.25f, 1.0f}; ///< nozzle walls, ribbed
inline constexpr UVRect ENGINE_CORE{0.25f, 0.75f, 0.5f, 1.0f}; ///< radial engine glow, centred
inline constexpr UVRect DETAIL{0.5f, 0.75f, 1.0f, 1.0f};       ///< dark machinery with small lights
} // namespace ShipAtlas

/// Length of one texture repeat of the tube, in model units.
inline constexpr float TUNNEL_REPEAT = 12.112f / 4.0f;
/// Length of one texture repeat of the ribbons, in model units.
inline constexpr float RIBBON_REPEAT = 20.0f / 16.0f;

[[nodiscard]] ImportedMeshData buildShip();
[[nodiscard]] ImportedMeshData buildTunnel();
/// which: 1 or 2.
[[nodiscard]] ImportedMeshData buildRibbon(int which);

} // namespace Engine::tools
