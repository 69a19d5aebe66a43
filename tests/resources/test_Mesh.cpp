// Mesh data without a GL context: packed normals, formats, welding and radius.
#include "physics/MeshCollisionFactory.h"
#include "resources/Mesh.h"
#include "resources/MeshImportedData.h"
#include "resources/VertexData.h"

#include "support/CaptureStdout.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using Engine::Mesh;
using Engine::VertexData;
using Engine::epriv::finalizeVertexData;
using Engine::epriv::MeshImportedData;

// Each component is clamped to -1..1, multiplied by 511, truncated and stored as a ten-bit two's
// complement number: x in bits 0 to 9, y in 10 to 19, z in 20 to 29. For -1 that is -511 = 0x201,
// which in y becomes 0x201 << 10 = 0x80400. Without the clamp, 1.01 would give 516 = 0x204, which
// reads back as -508.
TEST(PackNormal, PacksTruncatedClampedTenBitComponents) {
    const struct {
        const char* name;
        glm::vec3 v;
        std::uint32_t word;
    } cases[] = {
        {"+x", {1, 0, 0}, 0x000001FFu},
        {"-y", {0, -1, 0}, 0x00080400u},
        {"+z", {0, 0, 1}, 0x1FF00000u},
        {"-x", {-1, 0, 0}, 0x00000201u},
        {"-z", {0, 0, -1}, 0x20100000u},
        {"zero", {0, 0, 0}, 0x00000000u},
        {"halves truncate 255.5 to 255", {0.5f, 0.5f, 0.5f}, 0x0FF3FCFFu},
        {"small negative truncates toward zero", {-0.001f, 0, 0}, 0x00000000u},
        // Edge values: a slightly long vector must not wrap around to the opposite sign.
        {"1.0 is 511", {1.0f, 1.0f, 1.0f}, 0x1FF7FDFFu},
        {"1.01 clamps to 511", {1.01f, 0, 0}, 0x000001FFu},
        {"-1.01 clamps to -511", {0, -1.01f, 0}, 0x00080400u},
        {"far out of range clamps", {1e30f, -1e30f, 0}, 0x000805FFu},
        {"infinities clamp", {0, INFINITY, -INFINITY}, 0x2017FC00u},
        {"NaN is 0", {NAN, 0, 1}, 0x1FF00000u},
        {"NaN is 0 in every field", {0.5f, NAN, NAN}, 0x000000FFu},
        {"-0.0 is 0", {-0.0f, -0.0f, -0.0f}, 0x00000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::packNormal(c.v), c.word);
        // The top two bits belong to the fourth component of the 2_10_10_10 layout and must stay
        // 0.
        EXPECT_EQ(Engine::packNormal(c.v) >> 30, 0u);
    }
}

// Each attribute repeats the stride of the whole vertex. Basic is 12 bytes of position, 8 of
// texture coordinates and three packed 4-byte words, 32 in all with the last word at 28; animated
// adds two 16-byte attributes, which gives 64 and 48.
TEST(VertexDataFormat, StridesAndOffsetsOfTheFourFormats) {
    const struct {
        const char* name;
        const Engine::VertexDataFormat* format;
        std::size_t attributes;
        int stride;
        int lastOffset;
    } cases[] = {
        {"positions only", &Engine::VertexDataPositionsOnly, 1, 12, 0},
        {"no lighting", &Engine::VertexDataNoLighting, 2, 20, 12},
        {"basic", &Engine::VertexDataBasic, 5, 32, 28},
        {"animated", &Engine::VertexDataAnimated, 7, 64, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.format->attributeInfo.size(), c.attributes);
        EXPECT_FALSE(c.format->interleavingType);
        for (const auto& a : c.format->attributeInfo) EXPECT_EQ(a.stride, c.stride);
        EXPECT_EQ(c.format->attributeInfo.back().offset, c.lastOffset);
    }
    const auto& normal = Engine::VertexDataBasic.attributeInfo[2];
    // OpenGL accepts GL_BGRA as a component count only for a few types, this packed one among
    // them, and only with normalized set, so the three values must change together.
    EXPECT_EQ(normal.components, GL_BGRA);
    EXPECT_EQ(normal.type, static_cast<std::uint32_t>(GL_INT_2_10_10_10_REV));
    EXPECT_TRUE(normal.normalized);
}

// The format has attributes 0 and 1 only, so 2 and 7 are ignored, and so is a vec2 list where
// attribute 0 needs 12-byte elements. A refused call leaves the counts at 0.
TEST(VertexData, SetDataIgnoresAttributesTheFormatLacks) {
    VertexData data(Engine::VertexDataNoLighting);
    data.setData(2, std::vector<std::uint32_t>{1u, 2u});
    data.setData(7, std::vector<glm::vec3>{glm::vec3(1.0f)});
    data.setData(0, std::vector<glm::vec2>{glm::vec2(1.0f)}); // wrong element size
    EXPECT_EQ(data.counts, (std::vector<std::size_t>{0, 0}));
    data.setData(0, std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(data.counts[0], 2u);
    EXPECT_EQ(data.getPositions()[1], glm::vec3(4, 5, 6));
}

TEST(VertexData, SetIndicesSwapsAndCreatesTheIndexBufferOnce) {
    VertexData data(Engine::VertexDataPositionsOnly);
    EXPECT_EQ(data.buffers.size(), 1u);
    std::vector<std::uint16_t> indices{0, 1, 2};
    data.setIndices(indices);
    // The caller's vector receives the previous index list, which was still empty, so the data
    // moves without a copy.
    EXPECT_TRUE(indices.empty());
    data.setIndices(std::vector<std::uint16_t>{2, 1, 0});
    // One buffer for vertices and one for indices; the second setIndices call reuses the index
    // buffer.
    EXPECT_EQ(data.buffers.size(), 2u);
    EXPECT_EQ(data.indices, (std::vector<std::uint16_t>{2, 1, 0}));
}

namespace {

/// Corners of two triangles forming the unit quad (0,0)-(1,1), as the text importer gives them.
MeshImportedData quadCorners() {
    MeshImportedData in;
    const glm::vec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The corner order is also the index list expected after welding, since corners 0 and 2 occur
    // twice.
    for (int i : {0, 1, 2, 0, 2, 3}) in.points.push_back(p[i]);
    return in;
}

} // namespace

// No index list is given, so every three points form a triangle; six corners become four vertices
// and the indices refer back to the first copy of each.
TEST(MeshFinalize, WeldsSharedCornersOfAQuad) {
    Mesh mesh;
    MeshImportedData in = quadCorners();
    finalizeVertexData(mesh, in, Mesh::DEFAULT_THRESHOLD);
    const VertexData& data = *mesh.getVertexData();
    EXPECT_EQ(&data.format, &Engine::VertexDataBasic);
    EXPECT_EQ(data.counts[0], 4u);
    EXPECT_EQ(data.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(data.counts[2], 4u); // zero normals were packed for every vertex
    EXPECT_EQ(mesh.collisionData(), nullptr) << "collision data waits until a body asks for it";
}

// Compares the result with a plain search over all earlier vertices, so a faster search inside
// finalizeVertexData must still pick the same first match.
TEST(MeshFinalize, WeldingMatchesTheFirstVertexWithinTheThresholdAnywhere) {
    // Corners scattered about a few centres, some within the threshold of an earlier one on
    // every axis, some just beyond on one, some exactly on cell borders and far from the origin;
    // the indices must be those of a search of all earlier vertices in order.
    constexpr float threshold = 0.0005f;
    std::uint32_t seed = 12345u;
    const auto next = [&seed] {
        // Unsigned overflow wraps by definition, so the fixed seed repeats the sequence. The upper
        // 24 bits divided by 2^24 fit a float exactly and lie in 0..1 with 1 excluded.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    MeshImportedData in;
    const glm::vec3 centres[] = {{0, 0, 0}, {1.5e-3f, 0, 0}, {-7.5e-4f, 7.5e-4f, 0}, {3000.0f, -2000.0f, 10.0f}};
    for (int i = 0; i < 1500; ++i) {
        const glm::vec3 c = centres[static_cast<std::size_t>(i) % 4];
        // The jitter reaches 1.25 thresholds to either side, so two corners about one centre can
        // be up to 2.5 thresholds apart and fall on both sides of the limit.
        const glm::vec3 jitter = (glm::vec3(next(), next(), next()) - 0.5f) * (2.5f * threshold);
        in.points.push_back(c + jitter);
        // The two values differ by 0.0003, less than the threshold, so texture coordinates are
        // compared but never keep corners apart here.
        in.uvs.emplace_back(next() < 0.5f ? 0.0f : 0.0003f, 0.0f);
    }
    const float inf = std::numeric_limits<float>::infinity();
    // NaN is near nothing, and infinity minus infinity is NaN, so these three corners must each
    // stay a vertex of their own, even the two that are equal.
    in.points[3] = glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    in.points[7] = glm::vec3(inf, 0.0f, 0.0f);
    in.points[11] = glm::vec3(inf, 0.0f, 0.0f);

    // The reference: every corner against every earlier output vertex.
    std::vector<glm::vec3> points;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint16_t> expected;
    const auto near = [](float a, float b) { return std::abs(a - b) < threshold; };
    // Corners are compared with output vertices, not with other corners, and the order matters. At
    // 0, 0.0004 and 0.0008 the second welds to the first, but the third is 0.0008 from that vertex
    // and becomes a new one, although it is close to the second.
    for (std::size_t i = 0; i < in.points.size(); ++i) {
        const glm::vec3 p = in.points[i];
        const glm::vec2 uv = in.uvs[i];
        std::size_t found = points.size();
        for (std::size_t v = 0; v < points.size() && found == points.size(); ++v)
            if (near(points[v].x, p.x) && near(points[v].y, p.y) && near(points[v].z, p.z) && near(uvs[v].x, uv.x) &&
                near(uvs[v].y, uv.y))
                found = v;
        // A welded corner does not move the vertex: the first position and texture coordinates are
        // kept, not an average.
        if (found == points.size()) {
            points.push_back(p);
            uvs.push_back(uv);
        }
        expected.push_back(static_cast<std::uint16_t>(found));
    }

    Mesh mesh;
    finalizeVertexData(mesh, in, threshold);
    EXPECT_EQ(mesh.getVertexData()->counts[0], points.size());
    EXPECT_EQ(mesh.getVertexData()->indices, expected);
}

TEST(MeshFinalize, WeldingIsStrictlyBelowTheThreshold) {
    const struct {
        const char* name;
        float offset;
        std::size_t vertices;
    } cases[] = {
        {"exactly the threshold apart stays two", 0.0005f, 2},
        {"closer than the threshold welds", 0.0004f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        MeshImportedData in;
        // The third corner repeats the first and always welds with it, so only the second decides
        // between one and two vertices. The three indices remain even when all corners become one.
        in.points = {{0, 0, 0}, {c.offset, 0, 0}, {0, 0, 0}};
        finalizeVertexData(mesh, in, 0.0005f);
        EXPECT_EQ(mesh.getVertexData()->counts[0], c.vertices);
        EXPECT_EQ(mesh.getVertexData()->indices.size(), 3u);
    }
}

// The positions are equal throughout: the second corner differs in its texture coordinates and the
// third only in its normal, and either is enough to keep a vertex separate.
TEST(MeshFinalize, DifferentUvsOrNormalsAreNotWelded) {
    Mesh mesh;
    MeshImportedData in;
    in.points = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    in.uvs = {{0, 0}, {1, 0}, {0, 0}};
    in.normals = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}};
    finalizeVertexData(mesh, in, Mesh::DEFAULT_THRESHOLD);
    EXPECT_EQ(mesh.getVertexData()->counts[0], 3u);
}

// With threshold 0 the points are taken as they are and the given indices are used. Index 9 lies
// beyond the three points, so its whole triangle goes, with a message, and the count stays a
// multiple of three.
TEST(MeshFinalize, ThresholdZeroKeepsTheListsAndDropsTrianglesOutsideThem) {
    Mesh mesh;
    MeshImportedData in;
    in.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    in.indices = {0, 1, 2, 0, 1, 9};
    Engine::test::CaptureStdout out;
    finalizeVertexData(mesh, in, 0.0f);
    EXPECT_EQ(mesh.getVertexData()->counts[0], 3u);
    EXPECT_EQ(mesh.getVertexData()->indices, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_NE(out.text().find("dropped"), std::string::npos);
}

TEST(MeshFinalize, StopsAtTheSixteenBitVertexLimit) {
    Mesh mesh;
    mesh.setName("big");
    MeshImportedData in;
    // 21846 separate triangles need 65538 vertices: the last one does not fit.
    for (int t = 0; t < 21846; ++t) {
        // Triangles are one unit apart in x and their corners one unit apart in y, so nothing
        // welds and each one costs three new vertices.
        const auto x = static_cast<float>(t);
        in.points.insert(in.points.end(), {{x, 0, 0}, {x, 1, 0}, {x, 2, 0}});
    }
    Engine::test::CaptureStdout out;
    finalizeVertexData(mesh, in, 0.0005f);
    EXPECT_EQ(mesh.getVertexData()->counts[0], 65535u);
    // 21845 * 3 = 65535 vertices fill the limit exactly. The last triangle is left out as a whole,
    // and the message names the mesh.
    EXPECT_EQ(mesh.getVertexData()->indices.size(), 3u * 21845u);
    EXPECT_NE(out.text().find("big"), std::string::npos);
}

// The radius is the largest component of the box, not the length of a vector: the second case has
// the box (3, 1, 1) and radius 3, whereas its diagonal would be about 3.3.
TEST(MeshRadius, LargestAbsoluteCoordinatePerAxis) {
    const struct {
        const char* name;
        std::vector<glm::vec3> points;
        glm::vec3 box;
        float radius;
    } cases[] = {
        {"all at the origin", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, 0.0f},
        {"negative coordinates count by size", {{-3, 1, 0}, {2, -0.5f, 0}, {0, 0, -1}}, {3, 1, 1}, 3.0f},
        {"z largest", {{0.1f, 0.2f, 4}, {0, 0, 0}, {0, 0, 0}}, {0.1f, 0.2f, 4}, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        MeshImportedData in;
        in.points = c.points;
        finalizeVertexData(mesh, in, 0.0f);
        EXPECT_EQ(mesh.getRadiusBox(), c.box);
        EXPECT_FLOAT_EQ(mesh.getRadius(), c.radius);
    }
}

TEST(Mesh, UnloadedMeshBindsWithoutDataAndDestroysSilently) {
    // Starts outside the inner scope so that output from the mesh's destructor would be caught as
    // well.
    Engine::test::CaptureStdout out;
    {
        Mesh mesh;
        EXPECT_FALSE(mesh.isLoaded());
        EXPECT_EQ(mesh.getVertexData(), nullptr);
        mesh.bind(); // default functors are installed and tolerate a mesh without data
        mesh.unbind();
    }
    EXPECT_EQ(out.text(), "");
}
