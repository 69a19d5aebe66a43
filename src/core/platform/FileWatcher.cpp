/*
 * Registers files under a normalised key, watches their folders through inotify, and turns the
 * queued events into a list of the paths the caller gave. A call to watch fills the maps and takes
 * a first stamp; changed drains the queue, matches each event's folder and name against the file
 * keys and link targets, then retries the lost folders. Stamps decide where events cannot: after a
 * queue overflow, and for a folder that went unwatched for a while. Off Linux, watch refuses and
 * changed returns an empty list.
 */
#include "core/platform/FileWatcher.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#if defined(__linux__)
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace Engine::epriv::platform {

// Works on the text of the path, so links stay unresolved: with /w as the working directory,
// "data/../a.txt" becomes /w/a.txt. Events are turned into keys by joining folder and name, so
// both sides must keep this form to match.
std::string FileWatcher::keyOf(const std::string& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? std::filesystem::path(file) : absolute).lexically_normal().string();
}

#if defined(__linux__)

namespace {

constexpr std::uint32_t FOLDER_EVENTS = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF;

std::string folderOf(const std::string& key) { return std::filesystem::path(key).parent_path().string(); }

bool isLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

// Non-blocking, because changed reads until the queue is empty and would otherwise wait there for
// the next event.
FileWatcher::FileWatcher() : m_Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatcher::~FileWatcher() {
    if (m_Descriptor >= 0) close(m_Descriptor);
}

// Follows links, so a link's stamp is that of the file it leads to. A file that cannot be examined
// gets the default stamp, with exists false.
FileWatcher::Stamp FileWatcher::stampOf(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    return {true, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            static_cast<std::uint64_t>(info.st_size)};
}

bool FileWatcher::watchFolder(const std::string& folder) {
    if (m_FoldersWatched.count(folder) != 0) return true;
    const int wd = inotify_add_watch(m_Descriptor, folder.c_str(), FOLDER_EVENTS);
    if (wd < 0) return false;
    m_Folders[wd] = folder;
    m_FoldersWatched[folder] = wd;
    m_LostFolders.erase(folder);
    return true;
}

void FileWatcher::followLink(const std::string& given) {
    const std::string key = keyOf(given);
    std::error_code error;
    const std::string real = std::filesystem::weakly_canonical(key, error).string();
    const auto previous = m_TargetOf.find(given);
    if (previous != m_TargetOf.end()) {
        // A link that still leads to the same file keeps its entry. Otherwise the old mapping goes
        // first, so that events on the former target no longer report this path.
        if (!error && previous->second == real) return;
        std::erase(m_Targets[previous->second], given);
        m_TargetOf.erase(previous);
    }
    // No mapping is needed when no link is involved, since an event's key then matches the file
    // directly.
    if (error || real == key) return;
    m_TargetOf[given] = real;
    m_Targets[real].push_back(given);
    if (!watchFolder(folderOf(real))) m_LostFolders.insert(folderOf(real));
}

bool FileWatcher::watch(const std::string& file) {
    if (m_Descriptor < 0 || file.empty()) return false;
    const std::string key = keyOf(file);
    if (!watchFolder(folderOf(key))) return false;
    // The folder is watched before the stamp is taken, so a write between the two still arrives as
    // an event. A key that is already known keeps its first spelling.
    if (m_Files.emplace(key, file).second) {
        m_Order.push_back(file);
        m_Stamps[file] = stampOf(file);
    }
    followLink(file);
    return true;
}

void FileWatcher::report(const std::string& given, std::vector<std::string>& result) {
    m_Stamps[given] = stampOf(given);
    if (std::find(result.begin(), result.end(), given) == result.end()) result.push_back(given);
}

void FileWatcher::checkStamps(const std::string* folder, std::vector<std::string>& result) {
    for (const std::string& given : m_Order) {
        if (folder != nullptr) {
            const auto target = m_TargetOf.find(given);
            const bool inFolder = folderOf(keyOf(given)) == *folder ||
                                  (target != m_TargetOf.end() && folderOf(target->second) == *folder);
            if (!inFolder) continue;
        }
        const Stamp now = stampOf(given);
        // A missing file is not reported, but its absence is stored, so its return differs from
        // the stamp and is reported.
        if (now.exists && now != m_Stamps[given]) report(given, result);
        else m_Stamps[given] = now;
    }
}

std::vector<std::string> FileWatcher::changed() {
    std::vector<std::string> result;
    if (m_Descriptor < 0) return result;
    bool overflowed = false;
    alignas(inotify_event) std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t length = read(m_Descriptor, buffer.data(), buffer.size());
        if (length <= 0) break; // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof(inotify_event);
            // Advances before the continues below, which would otherwise read the same event for
            // ever.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                overflowed = true; // events were dropped: every file is checked below
                continue;
            }
            const auto folder = m_Folders.find(event.wd);
            if (folder == m_Folders.end()) continue;
            if (event.mask & IN_IGNORED) {
                // The folder went (deleted or moved away): it is watched again once it is back.
                m_LostFolders.insert(folder->second);
                m_FoldersWatched.erase(folder->second);
                m_Folders.erase(folder);
                continue;
            }
            if (event.len == 0) continue;
            const std::string key = (std::filesystem::path(folder->second) / std::string(name)).string();
            // A created file is reported when it is closed after writing; a created link at once.
            const bool created = (event.mask & IN_CREATE) != 0;
            if (const auto file = m_Files.find(key); file != m_Files.end()) {
                if (created && !isLink(key)) continue;
                followLink(file->second); // a link renamed into place may lead elsewhere now
                report(file->second, result);
            }
            if (created) continue;
            // The event may concern the real file behind links; the paths given through them are
            // then reported.
            if (const auto users = m_Targets.find(key); users != m_Targets.end())
                for (const std::string& given : std::vector<std::string>(users->second)) report(given, result);
        }
    }
    // A folder back since its watch ended: watched again, and its files checked, since they may
    // have been written before the watch was set.
    for (const std::string& folder : std::vector<std::string>(m_LostFolders.begin(), m_LostFolders.end()))
        if (watchFolder(folder)) checkStamps(&folder, result);
    if (overflowed) checkStamps(nullptr, result);
    return result;
}

#else

FileWatcher::FileWatcher() = default;
FileWatcher::~FileWatcher() = default;
bool FileWatcher::watch(const std::string&) { return false; }
std::vector<std::string> FileWatcher::changed() { return {}; }

#endif

} // namespace Engine::epriv::platform
