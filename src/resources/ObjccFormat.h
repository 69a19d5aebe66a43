#pragma once
// The .objcc mesh cache format: a pure, bounds-checked reader with no GL and no file access.
//
// Layout (all multi-byte values big-endian, no magic number or version):
//   0: vertex count V (u32)   4: index count I (u32)   8: skinned flag (u32, 1 = bone data)
//   12: V vertex records of 22 bytes (38 when skinned), then I indices (u16).
// A record holds position xyz and uv as half floats, then the packed normal, binormal and tangent
// words (signed 10:10:10:2), and when skinned four bone ids and four weights as half floats.
// The mesh import converts the parsed arrays into its vertex data; the asset tools write the format.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine::epriv {

inline constexpr std::size_t OBJCC_HEADER_SIZE = 12;
inline constexpr std::size_t OBJCC_VERTEX_SIZE = 22;
inline constexpr std::size_t OBJCC_SKINNED_VERTEX_SIZE = 38;
/// 16-bit indices address at most this many vertices.
inline constexpr std::uint32_t OBJCC_MAX_VERTICES = 65536;

struct ObjccHeader {
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    bool skinned = false; ///< the flag word equals 1
    /// Bytes the header announces: header, records and indices.
    [[nodiscard]] std::uint64_t announcedSize() const;
};

/// The decoded contents of one .objcc file, one array element per vertex.
struct ObjccMeshData {
    ObjccHeader header;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> normals;   ///< packed words, as stored
    std::vector<std::uint32_t> binormals; ///< packed words, as stored
    std::vector<std::uint32_t> tangents;  ///< packed words, as stored
    std::vector<glm::vec4> boneIDs;       ///< empty unless skinned
    std::vector<glm::vec4> boneWeights;   ///< empty unless skinned
    std::vector<std::uint16_t> indices;
};

/**
 * @brief Converts a stored half float: a non-zero exponent is rebiased bit for bit; zero and
 * subnormal halves become a zero of the same sign; exponent 31 is not treated specially.
 */
[[nodiscard]] float halfToFloat(std::uint16_t h);

/// Reads an unsigned big-endian value of N bytes at p (the caller checks the bounds).
[[nodiscard]] std::uint32_t readBigEndian32(const std::uint8_t* p);
[[nodiscard]] std::uint16_t readBigEndian16(const std::uint8_t* p);

/**
 * @brief Reads the 12-byte header.
 * @return false with a one-line reason in error when fewer than 12 bytes are given.
 */
bool readObjccHeader(std::span<const std::uint8_t> bytes, ObjccHeader& header, std::string& error);

/**
 * @brief Parses a whole file held in memory.
 *
 * Rejected, with a one-line reason in error and out left empty: a file shorter than its header
 * announces, more than 65536 vertices, an index count that is not a multiple of 3, and an index
 * that refers past the last vertex. Bytes after the announced end are ignored. Nothing outside
 * bytes is read.
 * @return true when out holds the mesh.
 */
bool readObjcc(std::span<const std::uint8_t> bytes, ObjccMeshData& out, std::string& error);

} // namespace Engine::epriv
