/*
 * Locates the data folder by probing for one file under each candidate prefix, using error codes
 * so that file system failures don't throw.
 */
#include "AssetPrefix.h"

#include <filesystem>
#include <system_error>

namespace Viewer {

std::string findAssetPrefix(const std::string& relative, const std::string& executable) {
    std::error_code error;
    if (std::filesystem::exists(relative, error)) return "";
    const std::filesystem::path folder = std::filesystem::absolute(executable, error).parent_path();
    if (error || folder.empty()) return "";
    for (const std::string& candidate : {folder.string() + "/", folder.string() + "/" + INSTALLED_DATA_PARENT}) {
        if (std::filesystem::exists(candidate + relative, error)) return candidate;
    }
    // The same result as for a file found in the working directory, so a caller can't tell the two
    // apart.
    return "";
}

std::string executablePath(const char* argv0) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !self.empty()) return self.string();
    return argv0 != nullptr ? std::string(argv0) : std::string();
}

} // namespace Viewer
