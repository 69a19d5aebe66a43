#include "render/SMAATables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Engine::epriv::smaa {

namespace {

// ---------------------------------------------------------------------------------------------
// Table layout
// ---------------------------------------------------------------------------------------------

// Subsample offsets of the line ends, one per 80-row block (orthogonal: vertical shift of both
// ends; diagonal: 2-D shift of the ends that have a crossing edge).
constexpr std::array<double, 7> ORTHO_OFFSETS = {0.0, -0.25, 0.25, -0.125, 0.125, -0.375, 0.375};
constexpr std::array<std::array<double, 2>, 5> DIAG_OFFSETS = {
    {{0.0, 0.0}, {0.25, -0.25}, {-0.25, 0.25}, {0.125, -0.125}, {-0.125, 0.125}}};

constexpr int ORTHO_TILE = 16; // texels per orthogonal tile side (5 x 5 tiles per block)
constexpr int DIAG_TILE = 20;  // texels per diagonal tile side (4 x 4 tiles per block)
constexpr int BLOCK_ROWS = 80;
constexpr int DIAG_COLUMN = 80;  // first column of the diagonal half
constexpr int DIAG_SAMPLES = 30; // samples per side of a unit square, borders included
constexpr double SMOOTH_MAX_DISTANCE = 32.0;

struct Point {
    double x;
    double y;
};

AreaPair operator+(AreaPair a, AreaPair b) {
    return {a.r + b.r, a.g + b.g};
}
AreaPair half(AreaPair a) {
    return {a.r / 2.0, a.g / 2.0};
}

std::uint8_t quantise(double v) {
    // The published tables truncate toward zero rather than round.
    const double scaled = std::clamp(v, 0.0, 1.0) * 255.0;
    return static_cast<std::uint8_t>(static_cast<int>(scaled));
}

// ---------------------------------------------------------------------------------------------
// Orthogonal patterns
// ---------------------------------------------------------------------------------------------

// Signed area between the infinite line through p1 and p2 and the edge y = 0, over the pixel
// column [x, x + 1], split into the part below (r) and above (g) the edge. Zero when the column
// does not overlap the segment's horizontal range.
AreaPair segmentArea(Point p1, Point p2, double x) {
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double x1 = x;
    const double x2 = x + 1.0;
    const bool overlaps = (x1 >= p1.x && x1 < p2.x) || (x2 > p1.x && x2 <= p2.x);
    if (!overlaps) return {};

    const double y1 = p1.y + dy * (x1 - p1.x) / dx;
    const double y2 = p1.y + dy * (x2 - p1.x) / dx;
    const bool trapezoid =
        std::signbit(y1) == std::signbit(y2) || std::abs(y1) < 1e-4 || std::abs(y2) < 1e-4;
    if (trapezoid) {
        const double a = (y1 + y2) / 2.0;
        return a < 0.0 ? AreaPair{std::abs(a), 0.0} : AreaPair{0.0, std::abs(a)};
    }

    // The line crosses the edge inside the column: two triangles of opposite sign. Each is kept
    // only when the crossing lies within the segment on its side.
    const double xc = -p1.y * dx / dy + p1.x;
    double whole = 0.0;
    const double frac = std::modf(xc, &whole);
    const double left = xc > p1.x ? y1 * frac / 2.0 : 0.0;
    const double right = xc < p2.x ? y2 * (1.0 - frac) / 2.0 : 0.0;
    AreaPair result;
    (left < 0.0 ? result.r : result.g) += std::abs(left);
    (right < 0.0 ? result.r : result.g) += std::abs(right);
    // A triangle that was dropped contributes zero to whichever side its sign would pick; the
    // kept one lands on its own side, so the sum above is the split by sign.
    return result;
}

// U shapes flatten towards a rounded silhouette over short distances.
AreaPair smoothArea(double d, AreaPair a) {
    const double p = std::min(d / SMOOTH_MAX_DISTANCE, 1.0);
    const double sr = std::sqrt(a.r * 2.0) * 0.5;
    const double sg = std::sqrt(a.g * 2.0) * 0.5;
    return {sr + (a.r - sr) * p, sg + (a.g - sg) * p};
}

double endHeight(int code, double offset) {
    // Code 1: crossing edge on the positive side; code 3: on the negative side.
    return code == 1 ? 0.5 + offset : offset - 0.5;
}

} // namespace

AreaPair orthogonalArea(int leftCode, int rightCode, double left, double right, double offset) {
    const double d = left + right + 1.0;
    const Point middle{d / 2.0, 0.0};
    const auto isSide = [](int code) { return code == 1 || code == 3; };

    if (isSide(leftCode) && rightCode == 0) {
        if (left > right) return {};
        return segmentArea({0.0, endHeight(leftCode, offset)}, middle, left);
    }
    if (leftCode == 0 && isSide(rightCode)) {
        if (left < right) return {};
        return segmentArea(middle, {d, endHeight(rightCode, offset)}, left);
    }
    if (isSide(leftCode) && leftCode == rightCode) {
        const double h = endHeight(leftCode, offset);
        const AreaPair a1 = smoothArea(d, segmentArea({0.0, h}, middle, left));
        const AreaPair a2 = smoothArea(d, segmentArea(middle, {d, h}, left));
        return a1 + a2;
    }
    if (isSide(leftCode) && isSide(rightCode)) {
        const Point start{0.0, endHeight(leftCode, offset)};
        const Point end{d, endHeight(rightCode, offset)};
        const AreaPair full = segmentArea(start, end, left);
        if (offset == 0.0) return full;
        const AreaPair halves = segmentArea(start, middle, left) + segmentArea(middle, end, left);
        return half(full + halves);
    }
    if (leftCode == 4 && isSide(rightCode)) {
        const int opposite = rightCode == 1 ? 3 : 1;
        return segmentArea({0.0, endHeight(opposite, offset)}, {d, endHeight(rightCode, offset)},
                           left);
    }
    if (isSide(leftCode) && rightCode == 4) {
        const int opposite = leftCode == 1 ? 3 : 1;
        return segmentArea({0.0, endHeight(leftCode, offset)}, {d, endHeight(opposite, offset)},
                           left);
    }
    return {}; // no crossing edges, code 4 with 0 or 4, or the unused code 2
}

// ---------------------------------------------------------------------------------------------
// Diagonal patterns
// ---------------------------------------------------------------------------------------------

namespace {

// Fraction of a unit square (sampled on a 30 x 30 grid including its borders) on the right-hand
// side of the line from `s` to `e`. The test is kept in exactly this form: samples lying on the
// line are decided by its rounding, and the published table depends on that.
double coveredFraction(Point s, Point e, Point origin) {
    if (s.x == e.x && s.y == e.y) return 1.0;
    const double mx = (s.x + e.x) / 2.0;
    const double my = (s.y + e.y) / 2.0;
    const double a = e.y - s.y;
    const double b = s.x - e.x;
    int count = 0;
    for (int kx = 0; kx < DIAG_SAMPLES; ++kx) {
        const double x = origin.x + double(kx) / double(DIAG_SAMPLES - 1);
        for (int ky = 0; ky < DIAG_SAMPLES; ++ky) {
            const double y = origin.y + double(ky) / double(DIAG_SAMPLES - 1);
            if (a * (x - mx) + b * (y - my) > 0.0) ++count;
        }
    }
    return double(count) / double(DIAG_SAMPLES * DIAG_SAMPLES);
}

struct DiagLine {
    int sx, sy, tx, ty; // start S and end shift T: the line runs from S to (d, d) + T
};

struct DiagPattern {
    int count;
    DiagLine lines[2];
};

// Candidate lines per (start code, end code); two lines are averaged.
constexpr DiagPattern DIAG_PATTERNS[4][4] = {
    // end code 0
    {{2, {{1, 1, 1, 1}, {1, 0, 1, 0}}},
     {2, {{1, 0, 0, 0}, {1, 0, 1, 0}}},
     {2, {{1, 1, 0, 0}, {1, 1, 1, 0}}},
     {2, {{1, 1, 0, 0}, {1, 0, 1, 0}}}},
    // end code 1
    {{2, {{0, 0, 1, 1}, {1, 0, 1, 1}}},
     {1, {{1, 0, 1, 1}, {}}},
     {1, {{1, 1, 1, 1}, {}}},
     {2, {{1, 1, 1, 1}, {1, 0, 1, 1}}}},
    // end code 2
    {{2, {{0, 0, 1, 0}, {1, 0, 1, 0}}},
     {1, {{1, 0, 1, 0}, {}}},
     {1, {{1, 1, 1, 0}, {}}},
     {2, {{1, 1, 1, 0}, {1, 0, 1, 0}}}},
    // end code 3
    {{2, {{0, 0, 1, 1}, {1, 0, 1, 0}}},
     {2, {{1, 0, 1, 1}, {1, 0, 1, 0}}},
     {2, {{1, 1, 1, 1}, {1, 1, 1, 0}}},
     {2, {{1, 1, 1, 1}, {1, 0, 1, 0}}}},
};

} // namespace

AreaPair diagonalArea(int startCode, int endCode, int left, int right, double offsetX,
                      double offsetY) {
    if (startCode < 0 || startCode > 3 || endCode < 0 || endCode > 3) return {};
    const double d = double(left + right + 1);
    const DiagPattern& pattern = DIAG_PATTERNS[endCode][startCode];
    const Point squareA{double(left) + 1.0, double(left)};
    const Point squareB{double(left) + 1.0, double(left) + 1.0};

    AreaPair sum;
    for (int i = 0; i < pattern.count; ++i) {
        const DiagLine& line = pattern.lines[i];
        Point s{double(line.sx), double(line.sy)};
        Point e{d + double(line.tx), d + double(line.ty)};
        if (startCode > 0) s = {s.x + offsetX, s.y + offsetY};
        if (endCode > 0) e = {e.x + offsetX, e.y + offsetY};
        const AreaPair a{1.0 - coveredFraction(s, e, squareA), coveredFraction(s, e, squareB)};
        sum = sum + a;
    }
    return pattern.count == 2 ? half(sum) : sum;
}

// ---------------------------------------------------------------------------------------------
// Whole tables
// ---------------------------------------------------------------------------------------------

std::vector<std::uint8_t> generateAreaTexture() {
    std::vector<std::uint8_t> texels(AREATEX_SIZE, 0);
    const auto store = [&texels](int x, int y, AreaPair a) {
        const std::size_t at = std::size_t(y) * AREATEX_PITCH + std::size_t(x) * 2;
        texels[at] = quantise(a.r);
        texels[at + 1] = quantise(a.g);
    };

    for (int block = 0; block < int(ORTHO_OFFSETS.size()); ++block) {
        for (int leftCode = 0; leftCode < 5; ++leftCode) {
            for (int rightCode = 0; rightCode < 5; ++rightCode) {
                for (int j = 0; j < ORTHO_TILE; ++j) {
                    for (int i = 0; i < ORTHO_TILE; ++i) {
                        // Quadratic distance compression: texel i stands for distance i^2.
                        const AreaPair a = orthogonalArea(leftCode, rightCode, double(i * i),
                                                          double(j * j), ORTHO_OFFSETS[block]);
                        store(leftCode * ORTHO_TILE + i,
                              block * BLOCK_ROWS + rightCode * ORTHO_TILE + j, a);
                    }
                }
            }
        }
    }

    for (int block = 0; block < int(DIAG_OFFSETS.size()); ++block) {
        for (int startCode = 0; startCode < 4; ++startCode) {
            for (int endCode = 0; endCode < 4; ++endCode) {
                for (int j = 0; j < DIAG_TILE; ++j) {
                    for (int i = 0; i < DIAG_TILE; ++i) {
                        const AreaPair a =
                            diagonalArea(startCode, endCode, i, j, DIAG_OFFSETS[block][0],
                                         DIAG_OFFSETS[block][1]);
                        store(DIAG_COLUMN + startCode * DIAG_TILE + i,
                              block * BLOCK_ROWS + endCode * DIAG_TILE + j, a);
                    }
                }
            }
        }
    }
    return texels;
}

namespace {

// Edge flags of a bilinear fetch whose value times 32 is `sum` = f0 + 3 f1 + 7 f2 + 21 f3
// (f3 is the current pixel). False when `sum` is not such a combination.
bool decodeFetch(int sum, std::array<bool, 4>& flags) {
    for (int bits = 0; bits < 16; ++bits) {
        const int value =
            (bits & 1) * 1 + ((bits >> 1) & 1) * 3 + ((bits >> 2) & 1) * 7 + ((bits >> 3) & 1) * 21;
        if (value == sum) {
            for (int k = 0; k < 4; ++k) flags[std::size_t(k)] = ((bits >> k) & 1) != 0;
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::uint8_t> generateSearchTexture() {
    constexpr int GRID_W = 66;
    constexpr int GRID_H = 33;
    std::array<std::uint8_t, GRID_W * GRID_H> grid{};

    for (int x = 0; x <= 32; ++x) {
        std::array<bool, 4> c{};
        if (!decodeFetch(x, c)) continue;
        for (int y = 0; y <= 32; ++y) {
            std::array<bool, 4> t{};
            if (!decodeFetch(y, t)) continue;
            int leftCount = t[3] ? 1 : 0;
            if (leftCount == 1 && t[2] && !c[1] && !c[3]) leftCount = 2;
            int rightCount = (t[3] && !c[1] && !c[3]) ? 1 : 0;
            if (rightCount == 1 && t[2] && !c[0] && !c[2]) rightCount = 2;
            grid[std::size_t(y * GRID_W + x)] = std::uint8_t(127 * leftCount);
            grid[std::size_t(y * GRID_W + 33 + x)] = std::uint8_t(127 * rightCount);
        }
    }

    // Keep the lower half of the grid, stored upside down (the shader's lookup expects it).
    std::vector<std::uint8_t> texels(SEARCHTEX_SIZE, 0);
    for (int row = 0; row < SEARCHTEX_HEIGHT; ++row) {
        const int gridRow = 32 - row;
        for (int x = 0; x < SEARCHTEX_WIDTH; ++x) {
            texels[std::size_t(row * SEARCHTEX_PITCH + x)] =
                grid[std::size_t(gridRow * GRID_W + x)];
        }
    }
    return texels;
}

} // namespace Engine::epriv::smaa
