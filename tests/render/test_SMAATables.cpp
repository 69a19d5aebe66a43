// The generated SMAA lookup tables against the published ones, plus spot checks of the
// construction that hold without the reference files.

#include "render/SMAATables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace smaa = Engine::epriv::smaa;

namespace {

const std::filesystem::path kReferenceDir =
    std::filesystem::path(QUORVO_SOURCE_DIR) / ".." / "shared" / "reference" / "smaa";

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<std::uint8_t>& areaTable() {
    static const std::vector<std::uint8_t> table = smaa::generateAreaTexture();
    return table;
}

std::pair<int, int> areaTexel(int x, int y) {
    const std::size_t at = std::size_t(y) * smaa::AREATEX_PITCH + std::size_t(x) * 2;
    return {areaTable()[at], areaTable()[at + 1]};
}

// Compares two equally sized tables; reports the count and largest difference on failure.
void expectSameBytes(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& ref,
                     int pitch, int bytesPerTexel) {
    ASSERT_EQ(got.size(), ref.size());
    std::size_t differing = 0;
    int largest = 0;
    std::size_t firstAt = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(ref[i]));
        if (d == 0) continue;
        if (differing == 0) firstAt = i;
        ++differing;
        largest = std::max(largest, d);
    }
    EXPECT_EQ(differing, 0u) << "largest difference " << largest << "; first at texel ("
                             << (firstAt % std::size_t(pitch)) / std::size_t(bytesPerTexel) << ", "
                             << firstAt / std::size_t(pitch) << ") channel "
                             << firstAt % std::size_t(bytesPerTexel);
}

} // namespace

TEST(SMAATables, SizesMatchTheTextureFormats) {
    EXPECT_EQ(areaTable().size(), 160u * 560u * 2u);
    EXPECT_EQ(smaa::generateSearchTexture().size(), 64u * 16u);
}

TEST(SMAATables, AreaTableMatchesPublishedBytes) {
    const auto path = kReferenceDir / "area_tex.rg8";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "reference SMAA tables not found at " << kReferenceDir;
    expectSameBytes(areaTable(), readAll(path), smaa::AREATEX_PITCH, 2);
}

TEST(SMAATables, SearchTableMatchesPublishedBytes) {
    const auto path = kReferenceDir / "search_tex.r8";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "reference SMAA tables not found at " << kReferenceDir;
    expectSameBytes(smaa::generateSearchTexture(), readAll(path), smaa::SEARCHTEX_PITCH, 1);
}

// Hand-derived texels: a one-pixel line (d = 1) with a crossing edge on one side covers an
// eighth of the pixel (0.125 x 255 truncates to 31); a U shape of length 1 adds two smoothed
// halves (0.4921875 -> 125); unused code 2 and no crossing edges give nothing.
TEST(SMAATables, OrthogonalTexelsFollowTheLineModel) {
    struct Case {
        const char* name;
        int x, y, r, g;
    };
    const Case cases[] = {
        {"code 1 left, distance 0", 16, 0, 0, 31}, {"code 3 left, distance 0", 48, 0, 31, 0},
        {"no crossing edges", 5, 5, 0, 0},         {"U shape code 3, distance 0", 48, 48, 125, 0},
        {"unused code 2 column", 36, 7, 0, 0},     {"code 4 both ends", 64, 64, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(areaTexel(c.x, c.y), std::make_pair(c.r, c.g));
    }
}

TEST(SMAATables, OrthogonalAreaKeepsOnlyTheNearerEnd) {
    // One crossing edge at the left: a pixel nearer the right end gets nothing.
    const auto far = smaa::orthogonalArea(1, 0, 4.0, 1.0, 0.0);
    EXPECT_EQ(far.r, 0.0);
    EXPECT_EQ(far.g, 0.0);
    const auto near = smaa::orthogonalArea(1, 0, 1.0, 4.0, 0.0);
    EXPECT_GT(near.g, 0.0);
    EXPECT_EQ(near.r, 0.0);
    // Mirrored pattern, mirrored pixel: the same coverage.
    const auto mirrored = smaa::orthogonalArea(0, 1, 4.0, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(mirrored.g, near.g);
}

TEST(SMAATables, DiagonalHalfBelowRow400IsEmpty) {
    for (int y = 400; y < 560; ++y) {
        for (int x = 80; x < 160; ++x) {
            ASSERT_EQ(areaTexel(x, y), std::make_pair(0, 0)) << "texel " << x << ", " << y;
        }
    }
}

TEST(SMAATables, SearchTableValuesAreZeroOneOrTwoPixels) {
    const auto table = smaa::generateSearchTexture();
    for (std::uint8_t v : table) ASSERT_TRUE(v == 0 || v == 127 || v == 254) << int(v);
    // Both line flags set, no crossing edge: the left search adds 2 pixels, and so does the
    // right search (stored at column 33).
    EXPECT_EQ(table[0], 254);
    EXPECT_EQ(table[33], 254);
    // Row 15 is grid row 17, whose line flags t3 and t2 are clear: nothing to add.
    for (int x = 0; x < 64; ++x) EXPECT_EQ(table[std::size_t(15 * 64 + x)], 0) << x;
}
