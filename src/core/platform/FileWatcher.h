#pragma once
// FileWatcher: tells which of a set of files changed on disk since it was last asked. On Linux it
// watches each file's folder with inotify (so that a file an editor replaces by renaming a new
// one over it is still seen) and owns the inotify descriptor; elsewhere it reports nothing.
// Main thread only.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Engine::epriv::platform {

class FileWatcher {
public:
    FileWatcher();
    /// Closes the descriptor, which ends every watch.
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete; // owns a descriptor
    FileWatcher& operator=(const FileWatcher&) = delete;

    /// Whether changes can be seen at all (the descriptor opened).
    [[nodiscard]] bool available() const { return m_Descriptor >= 0; }
    /// Starts watching `file` (which need not exist yet); false when its folder cannot be watched.
    bool watch(const std::string& file);
    /// The watched files written (and closed) or moved into place since the last call, each once, in
    /// the order their first change arrived; as the paths were given to `watch`.
    std::vector<std::string> changed();

    /// The path `watch` and `changed` use as the key of `file`: absolute, without "." or "..".
    [[nodiscard]] static std::string keyOf(const std::string& file);

private:
    int m_Descriptor = -1;
    std::unordered_map<int, std::string> m_Folders;       ///< watch descriptor to folder key
    std::unordered_set<std::string> m_FoldersWatched;
    std::unordered_map<std::string, std::string> m_Files; ///< key to the path as given
};

} // namespace Engine::epriv::platform
