/*
 * Produces repeatable pseudo-random values for textures from integer hashing. hash3 turns lattice
 * coordinates and a seed into bits, hashUnit scales them to a fraction, and valueNoise blends the
 * fractions at four lattice corners. fractalNoise layers that noise, and panelAt uses the same
 * hash to cut a grid into irregular panels. These functions keep no state; Random::next is the
 * exception, as each call advances its generator.
 */
#include "Noise.h"

#include <algorithm>
#include <cmath>

namespace Engine::tools {

// Coordinates are folded in one after another, so (1, 2, 0) and (2, 1, 0) are mixed differently.
// Unsigned arithmetic makes the overflow well defined, and negative coordinates are accepted.
std::uint32_t hash3(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u;
    for (std::uint32_t v : {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(z)}) {
        h ^= v * 0x85EBCA6Bu;
        h = (h << 13) | (h >> 19);
        h = h * 5u + 0xE6546B64u;
    }
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float hashUnit(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    // Keeping 24 bits lets a float hold the number exactly, so the largest result is 16777215 /
    // 16777216, still below 1.
    return static_cast<float>(hash3(x, y, z, seed) >> 8) / 16777216.0f;
}

namespace {
int wrap(int v, int period) {
    // A period of 0 or less turns wrapping off. With period 4, -1 becomes 3.
    if (period <= 0) return v;
    v %= period;
    return v < 0 ? v + period : v;
}
// The slope is zero at 0 and 1, which hides creases along lattice lines.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
} // namespace

float valueNoise(float x, float y, int periodX, int periodY, std::uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    auto corner = [&](int dx, int dy) {
        return hashUnit(wrap(ix + dx, periodX), wrap(iy + dy, periodY), 0, seed);
    };
    const float a = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * tx;
    const float b = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * tx;
    return a + (b - a) * ty;
}

float fractalNoise(float x, float y, int periodX, int periodY, int octaves, std::uint32_t seed) {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(x, y, periodX, periodY, seed + static_cast<std::uint32_t>(o) * 101u) * amplitude;
        total += amplitude;
        x *= 2.0f;
        y *= 2.0f;
        // Periods double with the coordinates, so each octave still tiles over the original area.
        periodX *= 2;
        periodY *= 2;
        amplitude *= 0.5f;
    }
    // Dividing by the summed amplitudes, 1.75 for three octaves, keeps the range of a single
    // layer. At least one octave is needed.
    return sum / total;
}

std::uint32_t Random::next() {
    state = state * 1664525u + 1013904223u;
    // Mixing happens on a copy, so the state sequence itself stays purely linear.
    std::uint32_t h = state;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}

PanelSample panelAt(float x, float y, float cellW, float cellH, std::uint32_t seed) {
    const int cx = static_cast<int>(std::floor(x / cellW)), cy = static_cast<int>(std::floor(y / cellH));
    float x0 = static_cast<float>(cx) * cellW, y0 = static_cast<float>(cy) * cellH;
    float w = cellW, h = cellH;
    std::uint32_t id = hash3(cx, cy, 7, seed);
    // Split the cell once or twice along alternating axes.
    for (int level = 0; level < 2; ++level) {
        const std::uint32_t r = hash3(cx, cy, level + static_cast<std::int32_t>(id & 0xFF), seed);
        // About one draw in four stops the splitting here. Otherwise the cut falls between 0.3 and
        // 0.7 of the current length, which prevents slivers.
        if ((r & 3u) == 0) break;
        const float f = 0.3f + 0.4f * static_cast<float>((r >> 8) & 0xFF) / 255.0f;
        const bool alongX = ((r >> 2) & 1u) != 0;
        if (alongX) {
            // With x0 = 0, w = 10 and f = 0.3 the split is at 3; x = 8 lands in the far part, so
            // x0 = 3, w = 7 and u = 5 / 7. The far side also changes id, which separates the two
            // panels.
            const float split = x0 + w * f;
            if (x < split) w = split - x0;
            else { w = x0 + w - split; x0 = split; id = id * 31u + 1u; }
        } else {
            const float split = y0 + h * f;
            if (y < split) h = split - y0;
            else { h = y0 + h - split; y0 = split; id = id * 31u + 2u; }
        }
    }
    PanelSample s;
    s.id = id;
    s.edge = std::min(std::min(x - x0, x0 + w - x), std::min(y - y0, y0 + h - y));
    s.u = (x - x0) / w;
    s.v = (y - y0) / h;
    return s;
}

} // namespace Engine::tools
