#pragma once
// Vertex value encodings shared with the engine's mesh data: half floats as the .objcc file stores
// them and the signed 10:10:10:2 word that holds normals, binormals and tangents.

#include "resources/VertexData.h"

#include <cstdint>

#include <glm/vec3.hpp>

namespace Engine::tools {

/**
 * @brief Rounds a float to the nearest half float (ties to even).
 * Magnitudes below the smallest normal half become a signed zero (the reader turns subnormal
 * halves into zero anyway), magnitudes beyond 65504 are clamped to 65504, NaN becomes zero.
 */
[[nodiscard]] std::uint16_t floatToHalf(float value);

/// The engine's packing of normals, binormals and tangents (see resources/VertexData.h), so that
/// the files the tools write hold exactly the words the engine would make.
using Engine::packNormal;
/// The inverse of packNormal up to its truncation: each 10-bit field sign-extended and / 511.
[[nodiscard]] glm::vec3 unpackNormal(std::uint32_t word);

} // namespace Engine::tools
