#pragma once
// FileWatcher: tells which of a set of files changed on disk since it was last asked. On Linux it
// watches each file's folder with inotify (so that a file an editor replaces by renaming a new
// one over it is still seen) and owns the inotify descriptor; elsewhere it reports nothing.
//
// Nothing is silently lost: a file given through a link is watched in the folder of the file the
// link leads to as well (and the link's target is followed again when the link changes); a folder
// whose watch ends (deleted, or moved away) is watched again as soon as it exists again, and its
// files are then checked; when the kernel's event queue overflows, every watched file is checked.
// A check compares the file's modification time and size with those last seen.
// Main thread only.

#include <cstdint>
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
    /// What a check compares: whether the file is there, its modification time and its size.
    struct Stamp {
        bool exists = false;
        std::int64_t modified = 0; ///< nanoseconds
        std::uint64_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    [[nodiscard]] static Stamp stampOf(const std::string& file);

    /// Watches `folder` unless it is watched already; false when it cannot be (yet).
    bool watchFolder(const std::string& folder);
    /// Maps the real file behind `given` (its links followed) to it and watches that file's folder.
    void followLink(const std::string& given);
    /// Adds `given` to `result` once, and takes its new stamp.
    void report(const std::string& given, std::vector<std::string>& result);
    /// Reports every watched file (or those in `folder`) whose stamp changed.
    void checkStamps(const std::string* folder, std::vector<std::string>& result);

    int m_Descriptor = -1;
    std::unordered_map<int, std::string> m_Folders;       ///< watch descriptor to folder key
    std::unordered_map<std::string, int> m_FoldersWatched; ///< folder key to watch descriptor
    std::unordered_set<std::string> m_LostFolders;        ///< folders whose watch ended
    std::unordered_map<std::string, std::string> m_Files; ///< key to the path as given
    /// The real file's key (links followed) to the paths given for it through links.
    std::unordered_map<std::string, std::vector<std::string>> m_Targets;
    std::unordered_map<std::string, std::string> m_TargetOf; ///< path as given to its real key
    std::unordered_map<std::string, Stamp> m_Stamps;        ///< by the path as given
    std::vector<std::string> m_Order;                       ///< paths as given, in watch order
};

} // namespace Engine::epriv::platform
