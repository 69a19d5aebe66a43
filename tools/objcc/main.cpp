// objcc: converts models to the engine's .objcc mesh cache format.
//
//   objcc <model> <out.objcc> [--all] [--threshold T] [--obj out.obj]
//       reads any model Assimp knows and prepares it as the engine's import does (triangulated,
//       flipped uvs, tangent space, welded with threshold T, default 0.0005); writes the first
//       mesh, or with --all every mesh as <out>_<n>.objcc; --obj also writes the (first) result
//       as Wavefront OBJ.
//   objcc --info <file.objcc>            prints the header and the bounds of a file
//   objcc --to-obj <file.objcc> <out.obj> converts a cache file back to OBJ for other tools
//
// Exit status 0 on success, 1 on a conversion error (one line on stderr), 2 on bad usage.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <glm/common.hpp>

#include <assimp/scene.h>

#include "MeshPreparation.h"
#include "ObjExport.h"
#include "ObjccWriter.h"
#include "resources/Mesh.h"
#include "resources/ModelImporter.h"

namespace {

using namespace Engine::tools;

int usage() {
    std::cerr << "usage: objcc <model> <out.objcc> [--all] [--threshold T] [--obj out.obj]\n"
                 "       objcc --info <file.objcc>\n"
                 "       objcc --to-obj <file.objcc> <out.obj>\n";
    return 2;
}

int fail(const std::string& message) {
    std::cerr << "objcc: " << message << "\n";
    return 1;
}

int info(const std::string& file) {
    Engine::epriv::ObjccMeshData mesh;
    std::string error;
    if (!readObjccFile(file, mesh, error)) return fail(error);
    glm::vec3 lo(0.0f), hi(0.0f);
    if (!mesh.positions.empty()) lo = hi = mesh.positions.front();
    for (const auto& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    std::cout << file << ": " << mesh.header.vertexCount << " vertices, " << mesh.header.indexCount / 3
              << " triangles, " << (mesh.header.skinned ? "skinned" : "static") << ", bounds (" << lo.x << ", "
              << lo.y << ", " << lo.z << ") to (" << hi.x << ", " << hi.y << ", " << hi.z << ")\n";
    return 0;
}

int toObj(const std::string& file, const std::string& out) {
    Engine::epriv::ObjccMeshData mesh;
    std::string error;
    if (!readObjccFile(file, mesh, error)) return fail(error);
    if (!writeObj(out, toPreparedMesh(mesh), std::filesystem::path(file).stem().string(), error)) return fail(error);
    std::cout << "objcc: " << out << " (" << mesh.header.vertexCount << " vertices)\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--info") return info(args[1]);
    if (args.size() == 3 && args[0] == "--to-obj") return toObj(args[1], args[2]);
    if (args.size() < 2) return usage();

    const std::filesystem::path input = args[0], output = args[1];
    bool all = false;
    float threshold = DEFAULT_WELD_THRESHOLD;
    std::string objFile;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--all") all = true;
        else if (args[i] == "--threshold" && i + 1 < args.size()) {
            char* end = nullptr;
            threshold = std::strtof(args[++i].c_str(), &end);
            if (end == args[i].c_str() || *end != '\0' || !(threshold >= 0.0f)) return fail("bad threshold " + args[i]);
        } else if (args[i] == "--obj" && i + 1 < args.size()) objFile = args[++i];
        else return usage();
    }

    // The engine's own import: the same post-processing, corners, bones, tangent space and
    // welding as a model loaded at run time.
    Engine::epriv::ModelImporter importer;
    std::string error;
    if (!importer.open(input.string(), error) || !importer.checkBones(error)) return fail(input.string() + ": " + error);
    const auto& meshes = importer.meshes();
    if (meshes.empty()) return fail(input.string() + " holds no mesh");
    const std::size_t count = all ? meshes.size() : 1;
    for (std::size_t i = 0; i < count; ++i) {
        const aiMesh* source = meshes[i].mesh;
        std::size_t triangles = 0;
        for (unsigned f = 0; f < source->mNumFaces; ++f) triangles += source->mFaces[f].mNumIndices >= 3 ? 1 : 0;
        Engine::Mesh mesh;
        if (!importer.fill(i, mesh, error, threshold)) return fail(error);
        const PreparedMesh prepared = fromEngineMesh(mesh);
        const std::string name = source->mName.C_Str();
        if (prepared.indices.size() / 3 < triangles)
            return fail(meshes[i].name + ": needs more than 65536 vertices, which 16-bit indices cannot address (" +
                        std::to_string(triangles - prepared.indices.size() / 3) + " of " + std::to_string(triangles) +
                        " triangles left over)");
        std::filesystem::path target = output;
        if (all) target.replace_filename(output.stem().string() + "_" + std::to_string(i) + output.extension().string());
        if (!writeObjcc(target, prepared, error)) return fail(meshes[i].name + ": " + error);
        std::cout << "objcc: " << target.string() << " (" << name << ": " << prepared.positions.size() << " vertices, "
                  << prepared.indices.size() / 3 << " triangles" << (prepared.skinned() ? ", skinned" : "") << ")\n";
        if (i == 0 && !objFile.empty() && !writeObj(objFile, prepared, name.empty() ? "mesh" : name, error))
            return fail(error);
    }
    return 0;
}
