#pragma once
// Vertex value encodings shared with the engine's mesh data: half floats as the .objcc file stores
// them and the signed 10:10:10:2 word that holds normals, binormals and tangents.

#include <cstdint>

#include <glm/vec3.hpp>

namespace Engine::tools {

/**
 * @brief Rounds a float to the nearest half float (ties to even).
 * Magnitudes below the smallest normal half become a signed zero (the reader turns subnormal
 * halves into zero anyway), magnitudes beyond 65504 are clamped to 65504, NaN becomes zero.
 */
[[nodiscard]] std::uint16_t floatToHalf(float value);

/// Each component trunc(c * 511), clamped to +-511, in 10-bit two's complement: x bits 0-9,
/// y bits 10-19, z bits 20-29; a non-finite component is stored as 0.
[[nodiscard]] std::uint32_t packNormal(const glm::vec3& v);
/// The inverse of packNormal up to its truncation: each 10-bit field sign-extended and / 511.
[[nodiscard]] glm::vec3 unpackNormal(std::uint32_t word);

} // namespace Engine::tools
