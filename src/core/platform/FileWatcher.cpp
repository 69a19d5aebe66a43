/*
 * Turns folder-level inotify events back into the caller's file paths. watch() registers a file's
 * parent folder once and stores the file under its normalized key; changed() drains the
 * non-blocking descriptor, rebuilds that key from folder and event name, and returns the matching
 * path. On other systems watch() refuses and changed() returns an empty list.
 */
#include "core/platform/FileWatcher.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace Engine::epriv::platform {

// Lexical apart from the current directory: from /game, "a/../b.txt" becomes /game/b.txt, and
// symbolic links stay unresolved.
std::string FileWatcher::keyOf(const std::string& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? std::filesystem::path(file) : absolute).lexically_normal().string();
}

#if defined(__linux__)

FileWatcher::FileWatcher() : m_Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatcher::~FileWatcher() {
    if (m_Descriptor >= 0) close(m_Descriptor);
}

bool FileWatcher::watch(const std::string& file) {
    if (m_Descriptor < 0 || file.empty()) return false;
    const std::string key = keyOf(file);
    const std::string folder = std::filesystem::path(key).parent_path().string();
    if (m_FoldersWatched.count(folder) == 0) {
        // The write event comes when a writer closes the file, not at each write.
        const int wd = inotify_add_watch(m_Descriptor, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
        if (wd < 0) return false;
        m_Folders[wd] = folder;
        m_FoldersWatched.insert(folder);
    }
    // emplace keeps an existing entry, so a file watched again under another spelling is still
    // reported as first given.
    m_Files.emplace(key, file);
    return true;
}

std::vector<std::string> FileWatcher::changed() {
    std::vector<std::string> result;
    if (m_Descriptor < 0) return result;
    alignas(inotify_event) std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t length = read(m_Descriptor, buffer.data(), buffer.size());
        if (length <= 0) break; // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof(inotify_event);
            // Step past the event before any continue, or a skipped one would be parsed again
            // forever; event.len includes the name's padding.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            const auto folder = m_Folders.find(event.wd);
            if (folder == m_Folders.end() || event.len == 0) continue;
            const std::string key = (std::filesystem::path(folder->second) / std::string(name)).string();
            const auto file = m_Files.find(key);
            if (file == m_Files.end()) continue;
            if (std::find(result.begin(), result.end(), file->second) == result.end()) result.push_back(file->second);
        }
    }
    return result;
}

#else

FileWatcher::FileWatcher() = default;
FileWatcher::~FileWatcher() = default;
bool FileWatcher::watch(const std::string&) { return false; }
std::vector<std::string> FileWatcher::changed() { return {}; }

#endif

} // namespace Engine::epriv::platform
