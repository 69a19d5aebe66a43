#pragma once
// The game's procedural textures, authored in display (sRGB) values: the ship's diffuse, normal
// and glow maps over the atlas of GameModels.h, the two crosshairs, the star flare and the four
// tunnel effects. Everything is a pure function of its size: the same call gives the same image.

#include "Image.h"

namespace Engine::tools {

struct ShipMaps {
    Image diffuse; ///< opaque hull colours, lit windows and engine cores
    Image normal;  ///< tangent-space normal: red = along the binormal, green = along the tangent
    Image glow;    ///< grey glow strength (the engine reads red)
};

[[nodiscard]] ShipMaps makeShipMaps(int size);
[[nodiscard]] Image makeCrosshair(int size);
[[nodiscard]] Image makeCrosshairArrow(int size);
[[nodiscard]] Image makeStarFlare(int size);
/// which: 'a' outer tube (opaque), 'b' inner tube, 'c' ribbons, 'd' tunnel end plates.
[[nodiscard]] Image makeQuorvoEffect(char which, int size);

/// Converts a tangent-space normal into the two-channel layout of makeShipMaps.
[[nodiscard]] glm::vec4 encodeTwoChannelNormal(float alongTangent, float alongBinormal);

} // namespace Engine::tools
