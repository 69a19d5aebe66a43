#pragma once
// MeshRequest: one file's way into the engine as meshes. The meshes are created and registered
// on the calling (main) thread; a worker fills a staged copy of each (loadCPU), and on the main
// thread, when the job has finished, each registered mesh takes its staged data over and is
// uploaded (loadGPU, the job's completion callback), logging "(Mesh) : <name> - loaded.". Until
// then the registered meshes hold no data.
//
// ".objcc" files (exact, case-sensitive extension) are mapped read-only and converted in one
// pass; every other path goes through Assimp (ModelImporter). Bad input never reads outside the
// file: a truncated or inconsistent file, or a bone that names no node, fails the request with
// one line naming the file, and its meshes stay registered but unloaded and empty.
//
// With `importMaterials`, each of the file's materials used by a part becomes one registered
// Material, created empty with the meshes and given its textures and values (ImportedMaterial)
// when the meshes are uploaded; a texture it could not use is named in one line then.

#include "resources/Handle.h"
#include "resources/ImportedMaterial.h"
#include "resources/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class ResourceManager;
class Material;
namespace epriv {
class ModelImporter;
}

struct MeshRequestPart {
    Mesh* mesh = nullptr; ///< owned by the ResourceManager
    Handle handle{};
    std::string name;
    /// What the worker fills: the registered mesh is not touched until the upload takes it over
    /// on the main thread.
    std::unique_ptr<Mesh> staged;
    /// With importMaterials: the material of the file the part is drawn with (else null).
    Material* material = nullptr;
    Handle materialHandle{};
    /// The mesh's data generation when it was made: a reload that gave it newer data before the
    /// upload ran moved it on, and the upload then leaves the mesh alone.
    std::uint32_t generation = 0;
};

class MeshRequest final : public std::enable_shared_from_this<MeshRequest> {
public:
    /// Takes the extension and whether the file exists (a directory counts) at once.
    /// @param threshold welding threshold given to .objcc meshes (imported meshes use 0.0005).
    explicit MeshRequest(const std::string& file, float threshold = Mesh::DEFAULT_THRESHOLD);
    ~MeshRequest();
    MeshRequest(const MeshRequest&) = delete; // its worker job and callback share the one object
    MeshRequest& operator=(const MeshRequest&) = delete;

    /**
     * @brief Creates the meshes and loads them.
     *
     * Stops (no mesh) for an empty path, a missing file (one line), or a failed import (one
     * line). Asynchronous: the request must be owned by a shared_ptr; loadCPU runs as a worker
     * job and loadGPU as its completion callback, which keep the request alive until they ran.
     * Without a thread manager, or not asynchronous, both run at once.
     * @note Main thread.
     */
    void request();

    /// Creates and registers one mesh per part (see class comment). False when the import fails.
    bool populate();
    /// Fills the parts' staged meshes; on failure prints one line and marks the request failed.
    void loadCPU();
    /// Unless the request failed, every part's mesh takes its staged data over, is uploaded and
    /// loaded; the staged meshes are freed either way. Main thread, GL current.
    void loadGPU();

    [[nodiscard]] bool failed() const { return m_Failed; }

    /**
     * @brief Reads `file` again, on the calling thread, into `meshes`: every mesh that requests
     * made from it (several requests of one file give several meshes of one source index), each
     * filled from the file's mesh at its sourceIndex(). Only when every mesh could be read does
     * each take its new data (uploaded at once, or loaded when its first read had failed);
     * otherwise nothing changes. Main thread, GL current.
     * @return whether the new data was taken; `reason` says why not.
     */
    static bool reload(const std::string& file, const std::vector<Mesh*>& meshes, std::string& reason);

    float threshold;
    std::string file;
    std::string fileExtension;
    bool fileExists = false;
    bool async = false;
    std::vector<MeshRequestPart> parts;
    /// Read the file's materials too (not for .objcc files, which have none).
    bool importMaterials = false;
    /// The table the meshes are registered in; null means the engine's.
    ResourceManager* resources = nullptr;

private:
    bool loadObjcc(Mesh& mesh, std::string& error) const;
    void fail(const std::string& reason);

    std::unique_ptr<epriv::ModelImporter> importer;
    /// By the file's material index: the registered material (null where no part uses it) and
    /// what the worker read for it.
    std::vector<Material*> materials;
    std::vector<Handle> materialHandles;
    std::vector<epriv::ImportedMaterial> importedMaterials;
    std::string missingReason = "file not found";
    bool m_Failed = false;
};

namespace epriv {
/// True when `extension` selects the .objcc reader (exact, case-sensitive ".objcc").
[[nodiscard]] inline bool isObjccExtension(const std::string& extension) { return extension == ".objcc"; }
} // namespace epriv

} // namespace Engine
