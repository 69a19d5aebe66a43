#pragma once
// A folder of its own under the temporary directory for one test, made with a unique name and
// removed with everything in it when the holder goes away. Test runs side by side (several
// ctest jobs, plain and sanitizer builds) never see each other's files.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace Engine::test {

class TempDirectory {
public:
    /// Creates "<temp>/<prefix>XXXXXX" with a unique suffix; `path()` is empty if that failed.
    explicit TempDirectory(const std::string& prefix) {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
    }
    ~TempDirectory() {
        std::error_code ignored; // a test that already failed must not throw on its way out
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    TempDirectory(const TempDirectory&) = delete; // one owner removes the folder
    TempDirectory& operator=(const TempDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return folder; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return folder / name; }

private:
    std::filesystem::path folder;
};

} // namespace Engine::test
