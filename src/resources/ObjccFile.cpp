/*
 * Reads a mesh cache file whole into a local buffer and decodes from there, so the result owns its
 * arrays.
 */
#include "resources/ObjccFile.h"

#include "core/platform/RegularFile.h"

#include <span>
#include <vector>

namespace Engine::epriv {

bool mapObjccFile(const std::string& file, ObjccMeshData& out, std::string& error) {
    // Emptied first, so a failed read leaves no earlier mesh in out.
    out = ObjccMeshData{};
    std::vector<std::uint8_t> bytes;
    if (!platform::readRegularFile(file, OBJCC_MAX_FILE_BYTES, bytes, error)) return false;
    if (bytes.size() < OBJCC_HEADER_SIZE) {
        error = "file of " + std::to_string(bytes.size()) + " bytes is shorter than the 12-byte header";
        return false;
    }
    return readObjcc(std::span<const std::uint8_t>(bytes.data(), bytes.size()), out, error);
}

} // namespace Engine::epriv
