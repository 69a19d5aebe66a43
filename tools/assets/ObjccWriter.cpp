/*
 * Checks a mesh, lays it out as bytes in memory and puts them on disk, and goes the other way from
 * a file to float attributes. Encoding is kept apart from file access, so a mesh that fails its
 * checks never touches the target file. A mesh read back carries its packed words along with the
 * unpacked floats, and the encoder prefers those words, so a round trip does not pack them again.
 * The steps that can fail return false with a reason in error.
 */
#include "ObjccWriter.h"

#include <fstream>
#include <iterator>

#include "VertexPacking.h"
#include "resources/ObjccFormat.h"

namespace Engine::tools {

namespace {
// The most significant byte goes first whatever the host's byte order: 0x00000102 is stored as 00
// 00 01 02.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void putHalf(std::vector<std::uint8_t>& out, float v) { put16(out, floatToHalf(v)); }
} // namespace

bool encodeObjcc(const PreparedMesh& mesh, std::vector<std::uint8_t>& bytes, std::string& error) {
    const std::size_t count = mesh.positions.size();
    if (count > epriv::OBJCC_MAX_VERTICES) {
        error = "mesh has " + std::to_string(count) + " vertices; 16-bit indices address at most 65536";
        return false;
    }
    // A non-empty packedNormals selects the packed words for all three directions, so then all
    // three packed lists must be full length; the float lists are ignored and may be any size.
    const bool packed = !mesh.packedNormals.empty();
    const bool complete = packed ? mesh.packedNormals.size() == count && mesh.packedBinormals.size() == count &&
                                       mesh.packedTangents.size() == count
                                 : mesh.normals.size() == count && mesh.binormals.size() == count &&
                                       mesh.tangents.size() == count;
    if (mesh.uvs.size() != count || !complete) {
        error = "vertex attribute lists differ in length";
        return false;
    }
    const bool skinned = mesh.skinned();
    if (skinned && (mesh.boneIDs.size() != count || mesh.boneWeights.size() != count)) {
        error = "bone lists do not have one entry per vertex";
        return false;
    }
    if (mesh.indices.size() % 3 != 0) {
        error = "index count " + std::to_string(mesh.indices.size()) + " is not a multiple of 3";
        return false;
    }
    // With the vertex limit checked above, this also guarantees that the 16-bit cast at the end
    // loses nothing: the largest index is 65535.
    for (std::uint32_t index : mesh.indices) {
        if (index >= count) {
            error = "index " + std::to_string(index) + " refers past the " + std::to_string(count) + " vertices";
            return false;
        }
    }
    // Cleared only once every check has passed, so a rejected mesh leaves the caller's buffer as
    // it was.
    bytes.clear();
    bytes.reserve(epriv::OBJCC_HEADER_SIZE +
                  count * (skinned ? epriv::OBJCC_SKINNED_VERTEX_SIZE : epriv::OBJCC_VERTEX_SIZE) +
                  mesh.indices.size() * 2);
    put32(bytes, static_cast<std::uint32_t>(count));
    put32(bytes, static_cast<std::uint32_t>(mesh.indices.size()));
    put32(bytes, skinned ? 1u : 0u);
    // Vertices are interleaved: 5 halves and 3 words make 22 bytes, and a skinned one adds 8
    // halves for 38.
    for (std::size_t v = 0; v < count; ++v) {
        const glm::vec3& p = mesh.positions[v];
        putHalf(bytes, p.x);
        putHalf(bytes, p.y);
        putHalf(bytes, p.z);
        putHalf(bytes, mesh.uvs[v].x);
        putHalf(bytes, mesh.uvs[v].y);
        put32(bytes, packed ? mesh.packedNormals[v] : packNormal(mesh.normals[v]));
        put32(bytes, packed ? mesh.packedBinormals[v] : packNormal(mesh.binormals[v]));
        put32(bytes, packed ? mesh.packedTangents[v] : packNormal(mesh.tangents[v]));
        if (skinned) {
            for (int k = 0; k < 4; ++k) putHalf(bytes, mesh.boneIDs[v][k]);
            for (int k = 0; k < 4; ++k) putHalf(bytes, mesh.boneWeights[v][k]);
        }
    }
    for (std::uint32_t index : mesh.indices) put16(bytes, static_cast<std::uint16_t>(index));
    return true;
}

bool writeFileBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                    std::string& error) {
    std::error_code ec;
    // ec keeps a failure here from throwing; if the folder is still missing, opening the file
    // below fails and reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot open " + file.string() + " for writing";
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool writeObjcc(const std::filesystem::path& file, const PreparedMesh& mesh, std::string& error) {
    std::vector<std::uint8_t> bytes;
    return encodeObjcc(mesh, bytes, error) && writeFileBytes(file, bytes, error);
}

bool readObjccFile(const std::filesystem::path& file, epriv::ObjccMeshData& mesh, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!epriv::readObjcc(bytes, mesh, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

// Both forms are filled: floats for callers that compute with directions, words so that
// encodeObjcc can write them back unchanged.
PreparedMesh toPreparedMesh(const epriv::ObjccMeshData& mesh) {
    PreparedMesh out;
    out.positions = mesh.positions;
    out.uvs = mesh.uvs;
    out.packedNormals = mesh.normals;
    out.packedBinormals = mesh.binormals;
    out.packedTangents = mesh.tangents;
    for (std::uint32_t w : mesh.normals) out.normals.push_back(unpackNormal(w));
    for (std::uint32_t w : mesh.binormals) out.binormals.push_back(unpackNormal(w));
    for (std::uint32_t w : mesh.tangents) out.tangents.push_back(unpackNormal(w));
    out.boneIDs = mesh.boneIDs;
    out.boneWeights = mesh.boneWeights;
    out.indices.assign(mesh.indices.begin(), mesh.indices.end());
    return out;
}

} // namespace Engine::tools
