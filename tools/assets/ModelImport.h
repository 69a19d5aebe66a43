#pragma once
// Model import for the converter: reads any file Assimp knows with the engine's import steps
// (triangulate, tangent space, flipped uvs) and turns each mesh into prepared vertices.

#include <filesystem>
#include <string>
#include <vector>

#include "MeshPreparation.h"

namespace Engine::tools {

struct ImportedModelMesh {
    std::string name; ///< the imported mesh's own name
    ImportedMeshData corners;
};

/**
 * @brief Reads a model file; the meshes come in node order from the root, parents before
 * children, as the engine's import lists them (a mesh used by two nodes comes twice).
 * Each face is expanded into three corners (position, first uv channel or (0, 0), normal),
 * then the tangent space is computed with the engine's rules.
 * @return false with a one-line reason when Assimp cannot read the file or the scene is
 * incomplete or has no root node.
 */
bool importModel(const std::filesystem::path& file, std::vector<ImportedModelMesh>& meshes, std::string& error);

} // namespace Engine::tools
