/*
 * Turns a mesh into OBJ text by writing the position, uv and normal lists first and then the faces
 * that refer to them by number.
 */
#include "ObjExport.h"

#include <fstream>

namespace Engine::tools {

bool writeObj(const std::filesystem::path& file, const PreparedMesh& mesh, const std::string& objectName,
              std::string& error) {
    std::ofstream out(file, std::ios::trunc);
    if (!out) {
        error = "cannot open " + file.string() + " for writing";
        return false;
    }
    out << "# written by objcc\no " << objectName << "\n";
    for (const auto& p : mesh.positions) out << "v " << p.x << " " << p.y << " " << p.z << "\n";
    for (const auto& t : mesh.uvs) out << "vt " << t.x << " " << 1.0f - t.y << "\n";
    for (const auto& n : mesh.normals) out << "vn " << n.x << " " << n.y << " " << n.z << "\n";
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        out << "f";
        for (std::size_t k = 0; k < 3; ++k) {
            // OBJ counts from 1 and the three lists run in parallel, so one number serves
            // position, uv and normal: index 0 gives 1/1/1.
            const std::uint32_t v = mesh.indices[i + k] + 1;
            out << " " << v << "/" << v << "/" << v;
        }
        out << "\n";
    }
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace Engine::tools
