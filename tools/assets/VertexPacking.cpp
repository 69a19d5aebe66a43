/*
 * Converts floats to half floats by moving exponent and mantissa bits, and unpacks normals from
 * signed 10-bit fields.
 */
#include "VertexPacking.h"

#include <bit>
#include <cmath>

namespace Engine::tools {

std::uint16_t floatToHalf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const float magnitude = std::fabs(value);
    if (std::isnan(magnitude)) return 0;
    // From 65520, the midpoint between 65504 and the next step, rounding would carry into
    // infinity.
    if (magnitude >= 65520.0f) return static_cast<std::uint16_t>(sign | 0x7BFFu); // clamp, no infinity
    if (magnitude < 6.103515625e-05f) return sign;
    const std::uint32_t abs = std::bit_cast<std::uint32_t>(magnitude);
    const std::uint32_t exponent = (abs >> 23) - 112u; // 1..30 for the normal half range
    const std::uint32_t mantissa = abs & 0x7FFFFFu;
    std::uint32_t half = (exponent << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    // rest holds the 13 dropped bits; exactly half (0x1000) rounds up only when half is odd.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half; // a carry moves into the exponent
    return static_cast<std::uint16_t>(sign | half);
}

namespace {
float unpackComponent(std::uint32_t field) {
    int v = static_cast<int>(field & 0x3FFu);
    // Bit 9 is the sign: 0x3FF becomes 1023 - 1024 = -1.
    if (v & 0x200) v -= 0x400;
    return static_cast<float>(v) / 511.0f;
}
} // namespace

glm::vec3 unpackNormal(std::uint32_t word) {
    return {unpackComponent(word), unpackComponent(word >> 10), unpackComponent(word >> 20)};
}

} // namespace Engine::tools
