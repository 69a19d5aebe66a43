/*
 * Checks the .objcc writer and reader against each other and against deliberately damaged files. A
 * PreparedMesh goes through encode() into a byte vector, and readObjcc turns that back into an
 * ObjccMeshData to compare with the source. For several failure cases putBE32 overwrites one
 * header word of a good triangle file, so such a case differs from valid data in a single field.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/geometric.hpp>

#include "ObjccWriter.h"
#include "VertexPacking.h"
#include "resources/ObjccFormat.h"

using namespace Engine::tools;
using Engine::epriv::ObjccMeshData;
using Engine::epriv::readObjcc;

namespace {

// With skinned false the bone lists stay empty, and the mesh encodes as static. With true each
// vertex gets four bone IDs and weights that sum to 1; 0.5 and 0.25 are exact even in half
// precision, so a test may compare them with ==.
PreparedMesh triangle(bool skinned) {
    PreparedMesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}};
    m.normals.assign(3, {0, 0, 1});
    m.binormals.assign(3, {0, -1, 0});
    m.tangents.assign(3, {1, 0, 0});
    if (skinned) {
        m.boneIDs.assign(3, {0, 1, 2, 3});
        m.boneWeights.assign(3, {0.5f, 0.25f, 0.25f, 0});
    }
    m.indices = {0, 1, 2};
    return m;
}

// Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
// If encoding fails, the failure is recorded and the caller still gets whatever bytes holds.
std::vector<std::uint8_t> encode(const PreparedMesh& m) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encodeObjcc(m, bytes, error)) << error;
    return bytes;
}

// Overwrites four bytes in place, highest byte first, and never grows the vector, so at + 4 must
// not exceed its size. The value 2 at offset 4 becomes 00 00 00 02 in bytes 4 to 7.
void putBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

} // namespace

TEST(ObjccFormat, TriangleFileHasTheDocumentedSizes) {
    struct Case {
        bool skinned;
        std::size_t bytes;
    };
    for (const Case c : {Case{false, 84}, Case{true, 132}}) {
        SCOPED_TRACE(c.skinned ? "skinned" : "static");
        const std::vector<std::uint8_t> bytes = encode(triangle(c.skinned));
        // A static vertex takes 22 bytes and a skinned one 38, with a 12-byte header and 2 bytes
        // per index: 12 + 3 * 22 + 6 = 84 and 12 + 3 * 38 + 6 = 132.
        ASSERT_EQ(bytes.size(), c.bytes);
        // Big-endian header: V = 3, I = 3, skinned flag.
        EXPECT_EQ(bytes[3], 3);
        EXPECT_EQ(bytes[7], 3);
        EXPECT_EQ(bytes[11], c.skinned ? 1 : 0);
        ObjccMeshData mesh;
        std::string error;
        ASSERT_TRUE(readObjcc(bytes, mesh, error)) << error;
        EXPECT_EQ(mesh.header.skinned, c.skinned);
        EXPECT_EQ(mesh.positions.size(), 3u);
        EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2}));
        // The normal (0, 0, 1) packs z into the ten bits from bit 20: 1.0 becomes 511, and 0x1FF
        // << 20 is 0x1FF00000.
        EXPECT_EQ(mesh.normals[0], 0x1FF00000u);
        EXPECT_EQ(mesh.boneIDs.size(), c.skinned ? 3u : 0u);
        if (c.skinned) {
            EXPECT_EQ(mesh.boneWeights[1], glm::vec4(0.5f, 0.25f, 0.25f, 0.0f));
        }
    }
}

TEST(ObjccFormat, RoundTripKeepsVerticesWithinHalfPrecisionAndIndicesExactly) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f), unit(-1.0f, 1.0f), uv(0.0f, 8.0f);
    PreparedMesh m;
    for (int i = 0; i < 3000; ++i) {
        m.positions.emplace_back(pos(rng), pos(rng), pos(rng));
        m.uvs.emplace_back(uv(rng), uv(rng));
        m.normals.push_back(glm::normalize(glm::vec3(unit(rng), unit(rng), unit(rng)) + glm::vec3(0.01f)));
        // The fixed 0.5 component keeps the vector's length at 0.5 or more, so normalize cannot
        // divide by zero.
        m.binormals.push_back(glm::normalize(glm::vec3(unit(rng), unit(rng), 0.5f)));
        m.tangents.push_back(glm::normalize(glm::vec3(0.5f, unit(rng), unit(rng))));
    }
    // Both bounds are inclusive, so 2999 is the last of the 3000 vertices. The 9000 draws keep the
    // index count a multiple of 3, which the reader requires.
    std::uniform_int_distribution<std::uint32_t> index(0, 2999);
    for (int i = 0; i < 9000; ++i) m.indices.push_back(index(rng));

    ObjccMeshData back;
    std::string error;
    ASSERT_TRUE(readObjcc(encode(m), back, error)) << error;
    ASSERT_EQ(back.positions.size(), m.positions.size());
    for (std::size_t v = 0; v < m.positions.size(); ++v) {
        for (int k = 0; k < 3; ++k) {
            const float want = m.positions[v][k];
            // Half precision keeps 11 significant bits, so rounding is off by at most 1/2048 of
            // the value. The added 1e-4 covers values near zero, which the conversion flushes to
            // zero.
            ASSERT_NEAR(back.positions[v][k], want, std::fabs(want) / 2048.0f + 1e-4f) << v;
        }
        for (int k = 0; k < 2; ++k) ASSERT_NEAR(back.uvs[v][k], m.uvs[v][k], m.uvs[v][k] / 2048.0f + 1e-4f) << v;
        // Packed vectors are compared bit for bit: the file stores the packed form, so reading
        // must add no further loss.
        ASSERT_EQ(back.normals[v], packNormal(m.normals[v]));
        ASSERT_EQ(back.binormals[v], packNormal(m.binormals[v]));
        ASSERT_EQ(back.tangents[v], packNormal(m.tangents[v]));
    }
    ASSERT_EQ(back.indices.size(), m.indices.size());
    for (std::size_t i = 0; i < m.indices.size(); ++i) ASSERT_EQ(back.indices[i], m.indices[i]);
}

TEST(ObjccFormat, ReaderRejectsBrokenFilesWithOneLine) {
    const std::vector<std::uint8_t> good = encode(triangle(false));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "shorter than the 12-byte header"});
    cases.push_back({"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 12), "truncated"});
    cases.push_back({"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "truncated"});
    auto lying = good;
    putBE32(lying, 0, 0xFFFFFFFFu); // announces four billion vertices
    cases.push_back({"huge vertex count", lying, "more than 16-bit indices"});
    auto manyIndices = good;
    // Two bytes per index would need over 8 GB. In 32-bit arithmetic 12 + 66 + 2 * 0xFFFFFFFC
    // wraps to 70, which would seem to fit in 84 bytes, so this case also catches a size computed
    // too narrowly.
    putBE32(manyIndices, 4, 0xFFFFFFFCu); // a multiple of 3, far past the end
    cases.push_back({"huge index count", manyIndices, "truncated"});
    auto badIndex = good;
    // Indices are big-endian, so the last byte is the low byte of the last index, and changing it
    // turns 2 into 3.
    badIndex.back() = 3; // index 3 of 3 vertices
    cases.push_back({"index past the vertices", badIndex, "refers to vertex 3 of 3"});
    auto notTriangles = good;
    // Two indices need fewer bytes than the file has, so a length check alone would let this case
    // pass.
    putBE32(notTriangles, 4, 2);
    cases.push_back({"index count not a multiple of 3", notTriangles, "not a multiple of 3"});
    auto skinnedButShort = good;
    putBE32(skinnedButShort, 8, 1); // skinned records are 38 bytes: the file is now too short
    cases.push_back({"skinned flag on static data", skinnedButShort, "truncated"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjccMeshData mesh;
        // Filled beforehand so that the check for empty indices proves the reader clears old
        // content even when it fails.
        mesh.indices = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(readObjcc(c.bytes, mesh, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_TRUE(mesh.indices.empty()); // nothing half-filled is left behind
    }
}

TEST(ObjccFormat, ReaderIgnoresBytesAfterTheAnnouncedEnd) {
    auto bytes = encode(triangle(false));
    bytes.insert(bytes.end(), 10, 0xAB);
    ObjccMeshData mesh;
    std::string error;
    EXPECT_TRUE(readObjcc(bytes, mesh, error)) << error;
    EXPECT_EQ(mesh.indices.size(), 3u);
}

TEST(ObjccFormat, AnySkinnedValueOtherThanOneMeansStatic) {
    auto bytes = encode(triangle(false));
    // The length still fits the static layout, so the read succeeds only if 2 is not taken as
    // skinned, which would call for 132 bytes.
    putBE32(bytes, 8, 2);
    ObjccMeshData mesh;
    std::string error;
    ASSERT_TRUE(readObjcc(bytes, mesh, error)) << error;
    EXPECT_FALSE(mesh.header.skinned);
}

TEST(ObjccWriter, RejectsMeshesTheFormatCannotHold) {
    std::string error;
    std::vector<std::uint8_t> bytes;
    PreparedMesh big;
    // A 16-bit index reaches 65535, so 65536 vertices are the most a file can address and 65537 is
    // the first count to refuse.
    big.positions.assign(65537, glm::vec3(0));
    big.uvs.assign(65537, glm::vec2(0));
    big.normals = big.binormals = big.tangents = big.positions;
    EXPECT_FALSE(encodeObjcc(big, bytes, error));
    EXPECT_NE(error.find("65537 vertices"), std::string::npos) << error;

    PreparedMesh limit = big;
    for (auto* list : {&limit.positions, &limit.normals, &limit.binormals, &limit.tangents}) list->resize(65536);
    limit.uvs.resize(65536);
    // Uses the highest valid index, 65535, to show that the limit itself is accepted.
    limit.indices = {0, 65535, 1};
    EXPECT_TRUE(encodeObjcc(limit, bytes, error)) << error;

    PreparedMesh badIndex = triangle(false);
    badIndex.indices = {0, 1, 3};
    EXPECT_FALSE(encodeObjcc(badIndex, bytes, error));
    PreparedMesh halfBones = triangle(true);
    // Leaves three bone ID entries beside two weights; the writer must refuse lists of unequal
    // length.
    halfBones.boneWeights.pop_back();
    EXPECT_FALSE(encodeObjcc(halfBones, bytes, error));
}
