// libFuzzer target: the .objcc reader must accept or reject any bytes without reading outside them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "resources/ObjccFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine::epriv::ObjccMeshData mesh;
    std::string error;
    const bool ok = Engine::epriv::readObjcc(std::span<const std::uint8_t>(data, size), mesh, error);
    if (ok) {
        // An accepted file is self-consistent: every index names a vertex.
        for (std::uint16_t index : mesh.indices)
            if (index >= mesh.positions.size()) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
