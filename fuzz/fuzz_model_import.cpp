// libFuzzer target: a model file through the import as the engine calls it (Assimp with the
// engine's post-processing flags, from memory), then what the engine adds on top: the node tree
// checks, placement, bones and animations, welding into 16-bit indices, the radius. Any input
// must be refused or give meshes whose indices stay inside their vertices, with finite positions
// and bone indices inside the skeleton.
//
// Assimp 5.2 itself crashes within seconds of mutation (its OBJ reader on a mangled line, its
// PLY reader through the triangulation's assertion; the PLY ones are passed over below): a
// finding whose stack lies wholly inside libassimp is Assimp's, not the engine's. The smoke run
// (tools/run-fuzz.sh) replays the seeds only; tools/fuzz-long.sh mutates.
#include "core/Event.h"
#include "resources/Mesh.h"
#include "resources/MeshSkeleton.h"
#include "resources/ModelImporter.h"
#include "resources/VertexData.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The first byte of an input picks the extension Assimp is told, the rest is the file.
const std::array<const char*, 8> kHints = {"", "obj", "gltf", "glb", "fbx", "dae", "stl", "off"};

/// Inputs Assimp 5.2 (as Debian builds it, with its assertions on) aborts or loops on inside its
/// own code, whatever the engine does: they are passed over so the target keeps finding the
/// engine's faults.
bool assimpAbortsOn(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The PLY reader: faces it miscounts trip the triangulation's assertion
    // (TriangulateProcess.cpp: numOut != pMesh->mNumFaces).
    return text.substr(0, 3) == "ply" || text.substr(0, 3) == "PLY";
}

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

// Assimp 5.2's readers leak what they had built when they give up on a file (the STL reader on a
// short vertex line, for one); only leaks allocated inside the library are left unreported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

// Meshes subscribe to window events only when uploaded, which never happens here.
void Engine::EventObserver::registerEvent(EventType) { std::abort(); }
void Engine::EventObserver::unregisterEvent(EventType) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string hint = kHints[data[0] % kHints.size()];
    if (assimpAbortsOn(data + 1, size - 1)) return 0;
    Engine::epriv::ModelImporter importer;
    std::string error;
    if (!importer.openMemory(data + 1, size - 1, hint, error)) return 0;
    if (!importer.checkBones(error)) return 0;
    for (std::size_t i = 0; i < importer.meshes().size(); ++i) {
        Engine::Mesh mesh;
        if (!importer.fill(i, mesh, error)) continue;
        const Engine::VertexData* vertices = mesh.getVertexData();
        check(vertices != nullptr);
        const std::vector<glm::vec3> points = vertices->getPositions();
        for (const std::uint16_t index : vertices->indices) check(index < points.size());
        check(vertices->indices.size() % 3 == 0);
        for (const glm::vec3& p : points) check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        if (const Engine::MeshSkeleton* skeleton = mesh.getSkeleton()) {
            check(skeleton->m_BoneIDs.size() == points.size());
            for (const glm::vec4& ids : skeleton->m_BoneIDs)
                for (int k = 0; k < 4; ++k) check(ids[k] >= 0.0f && ids[k] < static_cast<float>(std::max<std::uint32_t>(skeleton->m_NumBones, 1)));
        }
    }
    return 0;
}
