#pragma once
// Helpers for the asset tool tests: running commands and reading files.

#include "support/ProcessRun.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace Engine::test {

struct CommandResult {
    int status = -1; ///< exit status; 128 + the signal when one ended it; -1 when the command could not run
    std::string output; ///< standard output and standard error together
};

inline CommandResult runCommand(const std::string& command) {
    const ProcessRun run = runInFolder(".", command);
    return {run.exitCode, run.output};
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

/// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / ("quorvo-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

} // namespace Engine::test
