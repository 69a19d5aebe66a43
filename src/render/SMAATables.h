#pragma once
// SMAATables: the two precomputed lookup tables of subpixel morphological anti-aliasing (SMAA,
// Jimenez et al. 2012), generated on the CPU from the published construction instead of being
// embedded as data.
//
// - The area table (160 x 560, two 8-bit channels) gives, for a pattern of crossing edges at the
//   two ends of an edge line and the distances to those ends, the fraction of the current pixel
//   covered by the reconstructed silhouette on each side of the edge. Columns 0-79 hold the
//   orthogonal patterns, columns 80-159 the diagonal ones.
// - The search table (64 x 16, one 8-bit channel) tells the horizontal/vertical line search how
//   many pixels (0, 1 or 2, stored as 0, 127, 254) to add after its last bilinear fetch.
//
// Both are tightly packed row-major byte arrays whose row 0 is uploaded as texture row 0 (no
// vertical flip in OpenGL). Pure CPU code with no dependencies; the area table takes a fraction
// of a second to build, so callers should build it once.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine::epriv::smaa {

inline constexpr int AREATEX_WIDTH = 160;
inline constexpr int AREATEX_HEIGHT = 560;
inline constexpr int AREATEX_PITCH = AREATEX_WIDTH * 2;
inline constexpr std::size_t AREATEX_SIZE = std::size_t(AREATEX_HEIGHT) * AREATEX_PITCH;
inline constexpr int SEARCHTEX_WIDTH = 64;
inline constexpr int SEARCHTEX_HEIGHT = 16;
inline constexpr int SEARCHTEX_PITCH = SEARCHTEX_WIDTH;
inline constexpr std::size_t SEARCHTEX_SIZE = std::size_t(SEARCHTEX_HEIGHT) * SEARCHTEX_PITCH;

/// Coverage fractions of one area-table texel before quantisation: `r` is the area below the
/// edge (negative side), `g` the area above it.
struct AreaPair {
    double r = 0.0;
    double g = 0.0;
};

/**
 * @brief Builds the area table.
 * @return AREATEX_SIZE bytes: texel (x, y) has R at 2 * (160 * y + x) and G right after it.
 */
[[nodiscard]] std::vector<std::uint8_t> generateAreaTexture();

/**
 * @brief Builds the search table.
 * @return SEARCHTEX_SIZE bytes: texel (x, y) at 64 * y + x.
 */
[[nodiscard]] std::vector<std::uint8_t> generateSearchTexture();

/**
 * @brief Unquantised coverage of one orthogonal pattern.
 * @param leftCode crossing-edge code at the left end: 0 none, 1 positive side, 3 negative side,
 *        4 both (2 is unused and gives zero).
 * @param rightCode the same for the right end.
 * @param left distance to the left end in pixels.
 * @param right distance to the right end in pixels.
 * @param offset subsample offset of the line's ends.
 */
[[nodiscard]] AreaPair orthogonalArea(int leftCode, int rightCode, double left, double right,
                                      double offset);

/**
 * @brief Unquantised coverage of one diagonal pattern.
 * @param startCode crossing-edge code 0-3 at the start of the diagonal line.
 * @param endCode crossing-edge code 0-3 at its end.
 * @param left distance to the start, @param right distance to the end (pixels).
 * @param offsetX,offsetY subsample offset applied to the ends that have a crossing edge.
 */
[[nodiscard]] AreaPair diagonalArea(int startCode, int endCode, int left, int right, double offsetX,
                                    double offsetY);

} // namespace Engine::epriv::smaa
