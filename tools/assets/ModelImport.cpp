#include "ModelImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace Engine::tools {

namespace {

void collect(const aiScene* scene, const aiNode* node, std::vector<ImportedModelMesh>& meshes) {
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
        ImportedModelMesh out;
        out.name = mesh->mName.C_Str();
        ImportedMeshData& d = out.corners;
        // Faces are expanded into corners: the importer may share vertices between faces (after
        // triangulating a polygon, or in indexed formats), and the corner steps need them apart.
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices < 3) continue; // points and lines carry no triangle
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned v = face.mIndices[k];
                if (v >= mesh->mNumVertices) break;
                const aiVector3D& p = mesh->mVertices[v];
                d.points.emplace_back(p.x, p.y, p.z);
                if (mesh->HasTextureCoords(0)) d.uvs.emplace_back(mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y);
                else d.uvs.emplace_back(0.0f, 0.0f);
                if (mesh->HasNormals()) d.normals.emplace_back(mesh->mNormals[v].x, mesh->mNormals[v].y, mesh->mNormals[v].z);
            }
        }
        // A malformed face can leave a partial triangle; drop it so corners stay in threes.
        const std::size_t whole = d.points.size() - d.points.size() % 3;
        d.points.resize(whole);
        d.uvs.resize(whole);
        if (d.normals.size() > whole) d.normals.resize(whole);
        calculateTangentSpace(d);
        meshes.push_back(std::move(out));
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) collect(scene, node->mChildren[c], meshes);
}

} // namespace

bool importModel(const std::filesystem::path& file, std::vector<ImportedModelMesh>& meshes, std::string& error) {
    meshes.clear();
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_CalcTangentSpace | aiProcess_FlipUVs);
    if (!scene) {
        error = std::string("cannot import ") + file.string() + ": " + importer.GetErrorString();
        return false;
    }
    if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
        error = "cannot import " + file.string() + ": the scene is incomplete";
        return false;
    }
    collect(scene, scene->mRootNode, meshes);
    return true;
}

} // namespace Engine::tools
