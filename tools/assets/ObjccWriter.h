#pragma once
// Writes prepared meshes in the engine's .objcc cache format (see resources/ObjccFormat.h for
// the layout the engine reads).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MeshPreparation.h"
#include "resources/ObjccFormat.h"

namespace Engine::tools {

/**
 * @brief Encodes a mesh: big-endian header, half-float positions and uvs, packed normal,
 * binormal and tangent words (the mesh's packed words when it has them), bone ids and weights
 * when skinned, 16-bit indices.
 * @return false with a one-line reason when the mesh has more than 65536 vertices, an index past
 * its vertices, an index count that is not a multiple of 3, or bone lists of the wrong length.
 */
bool encodeObjcc(const PreparedMesh& mesh, std::vector<std::uint8_t>& bytes, std::string& error);

/// Encodes and writes the file (parent folders are created); false with a reason on failure.
bool writeObjcc(const std::filesystem::path& file, const PreparedMesh& mesh, std::string& error);

/// Writes bytes to a file, creating its parent folders; false with a reason on failure.
bool writeFileBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                    std::string& error);

/// Reads and parses a .objcc file with the engine's reader; false with a one-line reason.
bool readObjccFile(const std::filesystem::path& file, epriv::ObjccMeshData& mesh, std::string& error);

/// The parsed file as float attributes (packed words unpacked), for previews and OBJ export.
[[nodiscard]] PreparedMesh toPreparedMesh(const epriv::ObjccMeshData& mesh);

} // namespace Engine::tools
