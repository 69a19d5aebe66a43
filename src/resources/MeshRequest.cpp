/*
 * Turns a model file into registered meshes in three steps. populate creates each mesh with an
 * empty staged twin, loadCPU fills the twins without touching the registered meshes, and loadGPU
 * moves the data over and uploads it. The steps share the parts list, whose positions match the
 * importer's mesh order, and the failure flag, which makes loadGPU discard everything staged.
 * reload takes a separate path: it reads the file into its own staged meshes and replaces the live
 * data once all of them are filled.
 */
#include "resources/MeshRequest.h"

#include "core/EngineGlobals.h"
#include "core/ThreadManager.h"
#include "resources/Material.h"
#include "resources/ModelImporter.h"
#include "resources/ObjccFile.h"
#include "resources/ResourceManager.h"
#include "resources/VertexData.h"

#include <assimp/scene.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace Engine {

MeshRequest::MeshRequest(const std::string& path, float weldThreshold)
    : threshold(weldThreshold), file(path), fileExtension(std::filesystem::path(path).extension().string()) {
    if (file.empty()) return;
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    // A missing file may set the error code as well, so it is told apart by its type and keeps the
    // default reason, "file not found".
    if (error && status.type() != std::filesystem::file_type::not_found) {
        // Unreadable status (access denied and the like): treated as missing, with the reason.
        missingReason = error.message();
        return;
    }
    fileExists = std::filesystem::exists(status);
}

MeshRequest::~MeshRequest() = default;

// Can run on the worker. The flag is read by loadGPU, which runs after loadCPU and then takes over
// neither meshes nor materials.
void MeshRequest::fail(const std::string& reason) {
    m_Failed = true;
    std::cout << "(Mesh) " << file << ": " << reason << "; nothing loaded" << std::endl;
}

void MeshRequest::request() {
    if (file.empty()) return;
    if (!fileExists) {
        std::cout << "(Mesh) " << file << ": " << missingReason << std::endl;
        return;
    }
    if (!populate()) return;
    if (async && epriv::Core::threadManager) {
        // Both jobs hold a shared pointer, so the request outlives the caller's own.
        // shared_from_this throws if no shared_ptr owns the request.
        std::shared_ptr<MeshRequest> self = shared_from_this();
        epriv::Core::threadManager->addJobWithPostCallback([self] { self->loadCPU(); },
                                                           [self] { self->loadGPU(); });
    } else {
        loadCPU();
        loadGPU();
    }
}

bool MeshRequest::populate() {
    ResourceManager* table = resources ? resources : epriv::Core::resourceManager;
    if (!table) {
        std::cout << "(Mesh) " << file << ": no resource manager to own the meshes" << std::endl;
        return false;
    }
    // Parts map to the importer's meshes by position, so creation stops at the first failure.
    auto addPart = [&](const std::string& name) {
        auto mesh = std::make_unique<Mesh>();
        mesh->setName(name);
        mesh->setThreshold(threshold);
        // The part count before the push is this part's index: 0 for the first, 1 for the second.
        // reload later uses it to find the same mesh in the file.
        mesh->setSourceFile(file, parts.size());
        Mesh* raw = mesh.get();
        // The table is given a raw pointer, and the unique_ptr lets go only after a non-zero
        // handle shows that the mesh was taken.
        const Handle handle = table->addResource(raw, ResourceType::Mesh);
        if (handle.value == 0) {
            std::cout << "(Mesh) " << name << ": the resource table is full" << std::endl;
            return false; // not taken: the unique_ptr still owns it
        }
        mesh.release();
        auto staged = std::make_unique<Mesh>();
        staged->setName(name);
        // takeDataOf copies the staged threshold over the registered mesh's, so both must start
        // out equal.
        staged->setThreshold(threshold);
        parts.push_back({raw, handle, name, std::move(staged)});
        parts.back().generation = raw->dataGeneration();
        return true;
    };

    if (epriv::isObjccExtension(fileExtension)) {
        addPart(file);
        return !parts.empty();
    }
    // Opened here rather than on the worker because the number of meshes and their names must be
    // known before handles can be returned. The importer is kept for loadCPU, which fills the
    // parts from the same scene.
    importer = std::make_unique<epriv::ModelImporter>();
    std::string error;
    if (!importer->open(file, error)) {
        std::cout << "(Mesh) " << file << ": " << error << std::endl;
        importer.reset();
        return false;
    }
    for (const auto& reference : importer->meshes()) {
        // Parts made before a failure are kept and still load: if the table is full at the third
        // of four meshes, parts 0 and 1 go on.
        if (!addPart(reference.name)) break;
    }
    if (importMaterials) {
        const aiScene& scene = *importer->scene();
        // Indexed by the file's material index, so parts that use the same material share one
        // registered Material.
        materials.assign(scene.mNumMaterials, nullptr);
        materialHandles.assign(scene.mNumMaterials, Handle{});
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const unsigned index = importer->meshes()[i].mesh->mMaterialIndex;
            if (index >= scene.mNumMaterials) continue;
            // The lighting shaders address so many materials: past that the parts keep the caller's.
            if (materials[index] == nullptr && Material::materialList.size() >= Material::MAX_MATERIALS) continue;
            if (materials[index] == nullptr) {
                aiString name;
                scene.mMaterials[index]->Get(AI_MATKEY_NAME, name);
                // The index keeps names apart when the file repeats one: index 2 named Hull in
                // ship.fbx becomes "ship.fbx - material 2 Hull".
                auto material = std::make_unique<Material>(file + " - material " + std::to_string(index) + " " + name.C_Str(), "");
                const Handle handle = table->addResource(material.get(), ResourceType::Material);
                if (handle.null()) continue; // the parts keep the caller's own material
                materials[index] = material.release();
                materialHandles[index] = handle;
            }
            parts[i].material = materials[index];
            parts[i].materialHandle = materialHandles[index];
        }
    }
    return !parts.empty();
}

// Nothing is welded here; the threshold is just stored. The mesh is untouched if the file cannot
// be read, and calculateRadius has to follow setVertexData because it reads the positions from
// there.
bool MeshRequest::loadObjcc(Mesh& mesh, std::string& error) const {
    epriv::ObjccMeshData decoded;
    if (!epriv::mapObjccFile(file, decoded, error)) return false;

    auto data = std::make_unique<VertexData>(decoded.header.skinned ? VertexDataAnimated : VertexDataBasic);
    data->setData(0, decoded.positions);
    data->setData(1, decoded.uvs);
    data->setData(2, decoded.normals);
    data->setData(3, decoded.binormals);
    data->setData(4, decoded.tangents);
    if (decoded.header.skinned) {
        data->setData(5, decoded.boneIDs);
        data->setData(6, decoded.boneWeights);
    }
    data->setIndices(decoded.indices);
    mesh.setVertexData(std::move(data));
    mesh.setThreshold(threshold);
    mesh.calculateRadius();
    return true;
}

bool MeshRequest::reload(const std::string& file, const std::vector<Mesh*>& meshes, std::string& reason) {
    if (meshes.empty()) {
        reason = "no mesh was read from it";
        return false;
    }
    // Serves for the path check and loadObjcc alone. request() is never called on it, so no mesh
    // is registered.
    const MeshRequest request(file, meshes.front()->getThreshold());
    if (!request.fileExists) {
        reason = request.missingReason;
        return false;
    }
    std::vector<std::unique_ptr<Mesh>> staged;
    std::size_t held = 0; // meshes the file held when it was read
    for (const Mesh* mesh : meshes) {
        staged.push_back(std::make_unique<Mesh>());
        staged.back()->setName(mesh->name());
        staged.back()->setThreshold(mesh->getThreshold());
        // The highest source index plus one. Two requests of a two-mesh file give indices 0, 1, 0,
        // 1, so held is 2.
        held = std::max(held, mesh->sourceIndex() + 1);
    }
    try {
        if (epriv::isObjccExtension(request.fileExtension)) {
            for (const auto& mesh : staged)
                if (!request.loadObjcc(*mesh, reason)) return false;
        } else {
            epriv::ModelImporter importer;
            if (!importer.open(file, reason)) return false;
            // Meshes are matched to the file by position alone, so a different count could give a
            // mesh another one's geometry. With held at 2, a file that now has 3 meshes is
            // refused.
            if (importer.meshes().size() != held) {
                reason = "it now holds " + std::to_string(importer.meshes().size()) + " meshes where it held " +
                         std::to_string(held);
                return false;
            }
            if (!importer.checkBones(reason)) return false;
            for (std::size_t i = 0; i < meshes.size(); ++i)
                if (!importer.fill(meshes[i]->sourceIndex(), *staged[i], reason)) return false;
        }
    } catch (const std::exception& e) {
        reason = e.what();
        return false;
    }
    // Reached only when every staged mesh was filled, so a failed read leaves the live meshes as
    // they were. Each replacement also moves the data generation on, which makes a request still
    // on its worker skip that mesh.
    for (std::size_t i = 0; i < meshes.size(); ++i) meshes[i]->replaceDataWith(*staged[i]);
    return true;
}

void MeshRequest::loadCPU() {
    // Runs on a worker: nothing may escape, or the job would take the request's callback (and
    // the program) down with it.
    try {
        std::string error;
        if (epriv::isObjccExtension(fileExtension)) {
            for (MeshRequestPart& part : parts) {
                // Parts filled before the failure are not used either, since loadGPU checks the
                // flag for the whole request.
                if (!loadObjcc(*part.staged, error)) return fail(error);
            }
            return;
        }
        if (!importer) return fail("no imported scene");
        if (!importer->checkBones(error)) return fail(error);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!importer->fill(i, *parts[i].staged, error)) return fail(error);
        }
        if (!materials.empty()) {
            const aiScene& scene = *importer->scene();
            epriv::ImportedMaterial::ImageCache images;
            // Sized like materials so that one index serves both lists; entries for materials no
            // part uses stay default.
            importedMaterials.resize(materials.size());
            for (std::size_t m = 0; m < materials.size(); ++m)
                if (materials[m]) importedMaterials[m] = epriv::ImportedMaterial::read(scene, *scene.mMaterials[m], file, images);
        }
        importer.reset(); // the scene is no longer needed
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void MeshRequest::loadGPU() {
    ResourceManager* table = resources ? resources : epriv::Core::resourceManager;
    if (!m_Failed && table) {
        // Materials are filled in before the meshes that are drawn with them are uploaded. The
        // second bound covers a request whose worker read no materials.
        for (std::size_t m = 0; m < materials.size() && m < importedMaterials.size(); ++m) {
            if (!materials[m]) continue;
            for (const std::string& problem : importedMaterials[m].problems)
                std::cout << "(Material) " << file << ": " << problem << "; its slot stays empty" << std::endl;
            importedMaterials[m].applyTo(*materials[m], *table, materials[m]->name());
        }
    }
    importedMaterials.clear();
    for (MeshRequestPart& part : parts) {
        // A reload that ran while this request was on its worker read the file later: its data wins.
        if (!m_Failed && part.staged && part.mesh->dataGeneration() == part.generation) {
            part.mesh->takeDataOf(*part.staged);
            // load would mark a mesh without vertex data as loaded, hence the check.
            if (part.mesh->getVertexData()) part.mesh->load();
        }
        // Freed here, on the main thread, rather than wherever the request's last owner lets go.
        part.staged.reset();
    }
}

// With a thread manager the handles can come back before the meshes hold data. The list is empty
// when the file is missing or cannot be opened.
std::vector<Handle> ResourceManager::loadMesh(const std::string& file, float threshold, std::vector<Handle>* materials) {
    auto request = std::make_shared<MeshRequest>(file, threshold);
    request->async = true;
    request->resources = this;
    request->importMaterials = materials != nullptr;
    request->request();
    std::vector<Handle> handles;
    handles.reserve(request->parts.size());
    // Reading the parts here does not clash with the worker, which changes what the staged meshes
    // hold but neither the list nor its handles.
    for (const MeshRequestPart& part : request->parts) handles.push_back(part.handle);
    if (materials) {
        materials->clear();
        // One entry per part, in the order of the returned handles: parts using materials 0, 1, 0
        // give the first handle twice. A part without a material from the file gets a default
        // Handle.
        for (const MeshRequestPart& part : request->parts) materials->push_back(part.materialHandle);
    }
    return handles;
}

} // namespace Engine
