// libFuzzer target: the mesh import's .objcc path (the file mapped read-only, then decoded) must
// accept or reject any file without reading outside the mapping; an accepted file gives vertex
// arrays of the announced length and a whole-triangle index list inside them.
#include "resources/ObjccFile.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

/// The file each input is written to; removed when the fuzzer exits.
struct ScratchFile {
    std::string path = "/tmp/quorvo_fuzz_objcc_" + std::to_string(::getpid()) + ".objcc";
    ~ScratchFile() { std::remove(path.c_str()); }
};

const std::string& scratchFile() {
    static const ScratchFile file;
    return file.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratchFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size != 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    Engine::epriv::ObjccMeshData mesh;
    std::string error;
    if (Engine::epriv::mapObjccFile(path, mesh, error)) {
        const std::size_t count = mesh.header.vertexCount;
        if (mesh.positions.size() != count || mesh.uvs.size() != count || mesh.normals.size() != count ||
            mesh.binormals.size() != count || mesh.tangents.size() != count)
            __builtin_trap();
        if (mesh.boneIDs.size() != (mesh.header.skinned ? count : 0)) __builtin_trap();
        if (mesh.indices.size() % 3 != 0) __builtin_trap();
        for (std::uint16_t index : mesh.indices)
            if (index >= count) __builtin_trap();
    } else if (error.empty() || !mesh.positions.empty() || !mesh.indices.empty()) {
        __builtin_trap();
    }
    return 0;
}
