// libFuzzer target: the OBJ-style mesh text parser and the tangent space built on its corners.
// Any text must parse without reading outside it or its lists, giving whole triangles whose uv
// and normal lists are empty or one per corner.
#include "resources/MeshImportedData.h"
#include "resources/ObjText.h"
#include "resources/TangentSpace.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine::epriv::MeshImportedData mesh;
    Engine::epriv::parseObjText(std::string_view(reinterpret_cast<const char*>(data), size), mesh);
    const std::size_t corners = mesh.points.size();
    if (corners % 3 != 0) __builtin_trap();
    if (!mesh.uvs.empty() && mesh.uvs.size() != corners) __builtin_trap();
    if (!mesh.normals.empty() && mesh.normals.size() != corners) __builtin_trap();
    Engine::epriv::calculateTangentSpace(mesh);
    const std::size_t expected = mesh.normals.empty() ? 0 : corners;
    if (mesh.tangents.size() != expected || mesh.binormals.size() != expected) __builtin_trap();
    return 0;
}
