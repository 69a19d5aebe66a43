#pragma once
// Writes a prepared mesh as Wavefront OBJ text, so that outside tools can check converted data.
// uvs are flipped back (v -> 1 - v) since the import flips them on the way in.

#include <filesystem>
#include <string>

#include "MeshPreparation.h"

namespace Engine::tools {

bool writeObj(const std::filesystem::path& file, const PreparedMesh& mesh, const std::string& objectName,
              std::string& error);

} // namespace Engine::tools
