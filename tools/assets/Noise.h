#pragma once
// Deterministic hash noise for the procedural assets: integer hashes, tileable value noise and
// fractal sums, and the panel layout used by the hull textures. Same inputs, same bits, every run.

#include <cstdint>

namespace Engine::tools {

/// A well-mixed 32-bit hash of up to three integers and a seed.
[[nodiscard]] std::uint32_t hash3(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed);
/// hash3 mapped to [0, 1).
[[nodiscard]] float hashUnit(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed);

/// Smooth value noise in [0, 1] on a lattice that repeats every periodX by periodY cells
/// (a period of 0 means no repetition on that axis).
[[nodiscard]] float valueNoise(float x, float y, int periodX, int periodY, std::uint32_t seed);
/// Sum of octaves of valueNoise, each of twice the frequency and half the amplitude, in [0, 1].
[[nodiscard]] float fractalNoise(float x, float y, int periodX, int periodY, int octaves, std::uint32_t seed);

/// A small linear congruential generator for placing things (stars, greebles) reproducibly.
class Random {
public:
    explicit Random(std::uint32_t seed) : state(seed * 2654435761u + 1u) {}
    [[nodiscard]] std::uint32_t next();
    [[nodiscard]] float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }
    [[nodiscard]] float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    std::uint32_t state;
};

/// The hull panel a texel belongs to: panels are grid cells of cellW by cellH texels, some split
/// in two or three; id identifies the panel and edge is the texel's distance to its border.
struct PanelSample {
    std::uint32_t id = 0;
    float edge = 0.0f;
    float u = 0.0f; ///< position inside the panel, 0..1
    float v = 0.0f;
};
[[nodiscard]] PanelSample panelAt(float x, float y, float cellW, float cellH, std::uint32_t seed);

} // namespace Engine::tools
