#pragma once
// AssetReloader: watches the files registered resources were read from and, when asked (at the
// start of a frame), reloads those whose files changed. A resource keeps its handle and its
// address, so whatever uses it sees the new data with nothing to update. A reload that fails
// keeps the old data and prints one line naming the file and the reason.
//
// What is reloaded: textures (materials use registered textures, so a material follows its
// texture files), meshes (a .objcc file, or all the meshes of an imported model file together)
// fonts (description and page) and sounds. Main thread only, GL context current.

#include "core/platform/FileWatcher.h"
#include "resources/Handle.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {
class EngineResource;
}

namespace Engine::epriv {

class HandleManager;

class AssetReloader {
public:
    explicit AssetReloader(HandleManager& handles);
    AssetReloader(const AssetReloader&) = delete;
    AssetReloader& operator=(const AssetReloader&) = delete;

    /// Watches the files of the resource `handle` names, if it has any.
    void track(Handle handle);
    /// Watches the files of every resource registered so far.
    void trackAll();
    /// Reloads every resource whose file changed since the last call, in the order the
    /// resources were registered for each file. Returns how many reloads succeeded.
    std::size_t reloadChanged();
    /// Whether the operating system tells of changes at all.
    [[nodiscard]] bool available() const { return m_Watcher.available(); }

private:
    void follow(const std::string& file, Handle handle);
    /// Reloads one resource because `file` changed; prints its line.
    bool reload(EngineResource& resource, const std::string& file);

    HandleManager& m_Handles;
    platform::FileWatcher m_Watcher;
    std::unordered_map<std::string, std::vector<Handle>> m_Users; ///< by file key
};

} // namespace Engine::epriv
