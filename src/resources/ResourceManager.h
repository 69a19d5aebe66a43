#pragma once
// ResourceManager: the handle table of registered assets and the engine window. Main thread only.

#include "core/WindowHooks.h"
#include "resources/BlockDecoding.h"
#include "resources/EngineResource.h"
#include "resources/HandleManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

namespace epriv {
class AssetReloader;
}
class EngineWindow;
class Texture;
class Material;
class Sound;
enum class SoundLoading : std::uint8_t;

class ResourceManager final {
public:
    ResourceManager();
    /// Deletes every registered resource in slot order, then closes the window.
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    Handle addResource(EngineResource* resource, ResourceType type);
    [[nodiscard]] EngineResource* getResource(Handle h) const { return handleManager->getResource(h); }
    [[nodiscard]] EngineResource* getResourceUnchecked(Handle h) const {
        return handleManager->getResourceUnchecked(h);
    }
    /// Typed validated lookup: null when the handle is stale or names another type.
    template <class T> [[nodiscard]] T* get(Handle h) const { return dynamic_cast<T*>(getResource(h)); }
    /// The first registered resource of type T, in slot order, whose name equals `name`
    /// exactly; null when none does. A scan of the whole table: for load time only.
    template <class T> [[nodiscard]] T* findByName(const std::string& name) const {
        for (std::uint32_t i = 0; i < handleManager->maxEntries(); ++i) {
            if (auto* typed = dynamic_cast<T*>(handleManager->entry(i).resource); typed && typed->name() == name)
                return typed;
        }
        return nullptr;
    }
    /// Registers a texture under type 1; the table owns it from then on.
    Handle addTexture(Texture* texture);
    /// The first registered texture, in slot order, whose name equals `name` exactly; null when
    /// none does. Textures made from a file are named after the file.
    [[nodiscard]] Texture* getTexture(const std::string& name) const;
    /// Builds a material from up to four texture files (empty names leave the slot empty) and
    /// registers it under type 3; the table owns it from then on.
    Handle addMaterial(const std::string& name, const std::string& diffuse, const std::string& normal = "",
                       const std::string& glow = "", const std::string& specular = "");
    /// Loads the meshes of a model file asynchronously (see MeshRequest): registers them now and
    /// returns their handles in creation order, empty when nothing could be loaded. The meshes
    /// are filled on a worker and uploaded by ThreadManager::processCompletedJobs / waitForAll.
    /// `threshold` is the welding threshold given to .objcc meshes. With `materials`, the file's
    /// own materials are imported too: one handle per mesh handle, of the material it is drawn
    /// with (null where the file gives none), textured when the meshes are uploaded.
    std::vector<Handle> loadMesh(const std::string& file, float threshold = 0.0005f,
                                 std::vector<Handle>* materials = nullptr);
    /// Registers the sound of `file` under type 7 (see Sound: decoded on the worker pool, or
    /// streamed); the table owns it from then on. A file that cannot be used still gets its
    /// handle, of a sound that plays silently.
    Handle addSound(const std::string& file, SoundLoading loading);
    [[nodiscard]] epriv::HandleManager& handles() { return *handleManager; }

    // Reloading ----------------------------------------------------------------------------
    /// Watches the files of every registered resource, and of each registered later, so that
    /// `reloadChangedFiles` can reload them; false when the system cannot tell of changes.
    bool watchFiles();
    /// Reloads each watched resource whose file changed since the last call, keeping its handle
    /// (see AssetReloader); nothing before `watchFiles`. Returns how many were reloaded.
    std::size_t reloadChangedFiles();

    // Window -------------------------------------------------------------------------------
    /// Opens the engine window (step 2 of start-up), `width` by `height` pixels, and makes it
    /// the window whose events the event manager reads. `hooks` hear of its contexts.
    EngineWindow& createWindow(const std::string& title, bool visible = true, unsigned width = 1024,
                               unsigned height = 768, WindowHooks hooks = {});
    [[nodiscard]] EngineWindow* getWindow() const { return window.get(); }

    /// When on, the destructor prints "GL objects left at exit: ..." (a census of the context)
    /// after every resource is gone and before the window closes.
    void setReportGLObjectsAtExit(bool report) { reportGLObjectsAtExit = report; }

    /// How textures read from block-compressed files are uploaded from now on (see
    /// BlockFormatUpload); textures already uploaded keep their form until they load again.
    void setBlockFormatUpload(BlockFormatUpload policy) { blockUpload = policy; }
    [[nodiscard]] BlockFormatUpload blockFormatUpload() const { return blockUpload; }

private:
    std::unique_ptr<epriv::HandleManager> handleManager;
    std::unique_ptr<epriv::AssetReloader> reloader;
    std::unique_ptr<EngineWindow> window;
    bool reportGLObjectsAtExit = false;
    BlockFormatUpload blockUpload = BlockFormatUpload::Automatic;
};

} // namespace Engine
