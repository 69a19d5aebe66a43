#pragma once
// CPU twins of the geometry buffer's packing functions (the shader library's float packing), and
// a 16-bit float conversion that truncates or rounds to nearest, as drivers may.

#include <algorithm>
#include <cmath>

namespace Engine::test {

struct PackedPair {
    float x, y;
};

/// Metalness (5 bits) and smoothness (6 bits) in one integer below 2048.
inline float packMetalnessSmoothness(float metalness, float smoothness) {
    const float m = std::floor(std::clamp(metalness, 0.0f, 1.0f) * 31.0f + 0.5f);
    const float s = std::floor(std::clamp(smoothness, 0.0f, 1.0f) * 63.0f + 0.5f);
    return m * 64.0f + s;
}
inline PackedPair unpackMetalnessSmoothness(float packed) {
    const float n = std::floor(packed + 0.5f);
    const float m = std::floor(n / 64.0f + 0.001f);
    const float s = n - m * 64.0f;
    return {m / 31.0f, std::min(s / 63.0f, 0.999f)};
}

inline float materialValueSteps(float id) {
    float steps = 1024.0f;
    float power = 2.0f;
    for (int k = 0; k < 10; ++k) {
        if (id >= power) steps *= 0.5f;
        power *= 2.0f;
    }
    return steps;
}
/// The material id plus its ambient occlusion.
inline float packMaterialValue(float id, float ao) {
    const float steps = materialValueSteps(id);
    return id + std::floor(std::clamp(ao, 0.0f, 1.0f) * (steps - 1.0f) + 0.5f) / steps;
}
/// (id, ambient occlusion).
inline PackedPair unpackMaterialValue(float value) {
    const float id = std::floor(value);
    const float steps = materialValueSteps(id);
    return {id, (value - id) * steps / (steps - 1.0f)};
}

/// The 16-bit float a non-negative value becomes, by truncation or rounding to nearest (ties to
/// even), as the conversion to a half-float target may do.
inline float toHalf(float value, bool roundToNearest) {
    if (!(value > 0.0f)) return 0.0f;
    const int exponent = std::max(static_cast<int>(std::floor(std::log2(value))), -14);
    const float spacing = std::ldexp(1.0f, exponent - 10);
    const float steps = value / spacing;
    return (roundToNearest ? std::nearbyint(steps) : std::trunc(steps)) * spacing;
}

} // namespace Engine::test
