#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/geometric.hpp>

#include "MeshPreparation.h"

using namespace Engine::tools;

namespace {

// The engine's welding as written: a linear search of the output vertices for every corner.
std::vector<std::uint32_t> weldByLinearSearch(const ImportedMeshData& d, float t, std::size_t& vertexCount) {
    std::vector<std::size_t> firstCorner;
    std::vector<std::uint32_t> indices;
    auto near = [t](float a, float b) { return std::fabs(a - b) < t; };
    for (std::size_t c = 0; c < d.points.size(); ++c) {
        std::uint32_t found = static_cast<std::uint32_t>(firstCorner.size());
        for (std::size_t v = 0; v < firstCorner.size(); ++v) {
            const std::size_t o = firstCorner[v];
            bool same = true;
            for (int k = 0; k < 3; ++k)
                same = same && near(d.points[o][k], d.points[c][k]) && near(d.normals[o][k], d.normals[c][k]);
            for (int k = 0; k < 2; ++k) same = same && near(d.uvs[o][k], d.uvs[c][k]);
            if (same) {
                found = static_cast<std::uint32_t>(v);
                break;
            }
        }
        if (found == firstCorner.size()) firstCorner.push_back(c);
        indices.push_back(found);
    }
    vertexCount = firstCorner.size();
    return indices;
}

ImportedMeshData quad() {
    // Positions (0 0 0), (1 0 0), (1 1 0), (0 1 0) as the triangles (1, 2, 3) and (1, 3, 4).
    ImportedMeshData d;
    const glm::vec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const glm::vec2 t[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3}) {
        d.points.push_back(p[i]);
        d.uvs.push_back(t[i]);
        d.normals.emplace_back(0, 0, 1);
    }
    return d;
}

} // namespace

TEST(MeshPreparation, QuadWeldsToFourVerticesAndSixIndices) {
    ImportedMeshData d = quad();
    calculateTangentSpace(d);
    const PreparedMesh m = weldVertices(d, DEFAULT_WELD_THRESHOLD);
    EXPECT_EQ(m.positions.size(), 4u);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(MeshPreparation, ThresholdZeroKeepsEveryCornerAndTheGivenIndices) {
    ImportedMeshData d = quad();
    d.indices = {0, 1, 2, 3, 4, 5};
    const PreparedMesh m = weldVertices(d, 0.0f);
    EXPECT_EQ(m.positions.size(), 6u);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    // Missing binormals and tangents are filled with zeros.
    EXPECT_EQ(m.packedTangents[0], 0u);
}

TEST(MeshPreparation, CornersExactlyOneThresholdApartStaySeparate) {
    ImportedMeshData d;
    const float t = 0.5f; // exactly representable, so the difference is exactly t
    d.points = {{0, 0, 0}, {t, 0, 0}, {t * 0.999f, 0, 0}};
    d.uvs.assign(3, glm::vec2(0));
    d.normals.assign(3, glm::vec3(0, 0, 1));
    const PreparedMesh m = weldVertices(d, t);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 0})); // the third is within t of the first
}

TEST(MeshPreparation, WeldingEqualsTheDocumentedLinearSearch) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-2.0f, 2.0f), jitter(-0.0008f, 0.0008f);
    std::uniform_int_distribution<int> pick(0, 199);
    for (float threshold : {0.0005f, 0.001f, 0.05f}) {
        SCOPED_TRACE(threshold);
        // 200 base vertices, each corner a jittered copy of one: many near-duplicates
        // around the threshold, some welded, some not. The order of the first matches matters.
        std::vector<glm::vec3> base(200);
        for (auto& b : base) b = {coord(rng), coord(rng), coord(rng)};
        ImportedMeshData d;
        for (int c = 0; c < 3000; ++c) {
            const glm::vec3 b = base[static_cast<std::size_t>(pick(rng))];
            d.points.push_back(b + glm::vec3(jitter(rng), jitter(rng), jitter(rng)));
            d.uvs.emplace_back(b.x + jitter(rng), b.y);
            d.normals.emplace_back(0, jitter(rng), 1);
        }
        std::size_t dropped = 1;
        std::size_t expectedVertices = 0;
        const std::vector<std::uint32_t> expected = weldByLinearSearch(d, threshold, expectedVertices);
        const PreparedMesh m = weldVertices(d, threshold, &dropped);
        EXPECT_EQ(dropped, 0u);
        EXPECT_EQ(m.positions.size(), expectedVertices);
        EXPECT_EQ(m.indices, expected);
    }
}

TEST(MeshPreparation, TangentSpaceFollowsTheUvDirections) {
    // uv u grows along +x and v along +y: with flipped uvs v runs down the image, so the
    // binormal points the other way, -y.
    ImportedMeshData d = quad();
    calculateTangentSpace(d);
    ASSERT_EQ(d.tangents.size(), 6u);
    for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_NEAR(d.tangents[c].x, 1.0f, 1e-6f);
        EXPECT_NEAR(d.binormals[c].y, -1.0f, 1e-6f);
    }
}

TEST(MeshPreparation, TangentSpaceEdgeCases) {
    // No normals at all: nothing is computed.
    ImportedMeshData none = quad();
    none.normals.clear();
    calculateTangentSpace(none);
    EXPECT_TRUE(none.tangents.empty());
    EXPECT_TRUE(none.binormals.empty());

    // All uvs equal: the fixed frame is used and the results are finite unit vectors.
    ImportedMeshData flat = quad();
    for (auto& uv : flat.uvs) uv = glm::vec2(0.5f);
    calculateTangentSpace(flat);
    for (std::size_t c = 0; c < flat.tangents.size(); ++c) {
        EXPECT_NEAR(glm::length(flat.tangents[c]), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(flat.binormals[c]), 1.0f, 1e-5f);
    }

    // A partial triangle at the end is ignored rather than read past.
    ImportedMeshData partial = quad();
    partial.points.push_back({5, 5, 5});
    calculateTangentSpace(partial);
    EXPECT_EQ(partial.tangents.size(), 6u);
}

TEST(MeshPreparation, BinormalIsOrthogonalToTheNormal) {
    ImportedMeshData d;
    const glm::vec3 n = glm::normalize(glm::vec3(0.3f, 0.2f, 1.0f));
    d.points = {{0, 0, 0}, {1, 0, 0.2f}, {0, 1, 0.1f}};
    d.uvs = {{0, 0}, {1, 0.1f}, {0.2f, 1}};
    d.normals.assign(3, n);
    calculateTangentSpace(d);
    for (const auto& b : d.binormals) EXPECT_NEAR(glm::dot(b, n), 0.0f, 1e-5f);
}
