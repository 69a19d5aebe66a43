/*
 * Adapts the engine's import routines to the tools' own structures. Flat corners first get a
 * tangent space, then weldVertices runs them through a temporary Mesh and fromEngineMesh copies
 * the result out. The two steps are separate calls, and welding does not compute missing tangents
 * here.
 */
#include "MeshPreparation.h"

#include "VertexPacking.h"
#include "resources/Mesh.h"
#include "resources/TangentSpace.h"
#include "resources/VertexData.h"

namespace Engine::tools {

void calculateTangentSpace(ImportedMeshData& data) {
    // Cleared so that nothing from an earlier call is present when the engine's routine runs.
    data.binormals.clear();
    data.tangents.clear();
    Engine::epriv::calculateTangentSpace(data);
}

PreparedMesh fromEngineMesh(const Mesh& mesh) {
    PreparedMesh out;
    const VertexData* vd = mesh.getVertexData();
    if (!vd) return out;
    out.positions = vd->getData<glm::vec3>(0);
    out.uvs = vd->getData<glm::vec2>(1);
    out.packedNormals = vd->getData<std::uint32_t>(2);
    out.packedBinormals = vd->getData<std::uint32_t>(3);
    out.packedTangents = vd->getData<std::uint32_t>(4);
    out.boneIDs = vd->getData<glm::vec4>(5);
    out.boneWeights = vd->getData<glm::vec4>(6);
    // The float vectors are decoded from the packed words, so they carry the packing's rounding.
    for (std::uint32_t w : out.packedNormals) out.normals.push_back(unpackNormal(w));
    for (std::uint32_t w : out.packedBinormals) out.binormals.push_back(unpackNormal(w));
    for (std::uint32_t w : out.packedTangents) out.tangents.push_back(unpackNormal(w));
    out.indices.assign(vd->indices.begin(), vd->indices.end());
    return out;
}

PreparedMesh weldVertices(ImportedMeshData data, float threshold, std::size_t* droppedTriangles) {
    const std::size_t triangles = data.points.size() / 3;
    Mesh mesh; // CPU side only: never loaded, so no GL object is made
    Engine::epriv::finalizeVertexData(mesh, data, threshold);
    PreparedMesh out = fromEngineMesh(mesh);
    // With 100 triangles in and 297 indices out, 99 remain and 1 is reported. The min keeps the
    // unsigned subtraction from wrapping below zero.
    if (droppedTriangles) *droppedTriangles = triangles - std::min(triangles, out.indices.size() / 3);
    return out;
}

} // namespace Engine::tools
