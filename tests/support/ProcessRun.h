#pragma once
// Running a program as a user would, through the shell, for the end-to-end tests: its exit code
// and everything it printed.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace Engine::test {

struct ProcessRun {
    /// The program's exit code; 128 + the signal's number when a signal ended it; -1 when the
    /// shell could not be started.
    int exitCode = -1;
    std::string output; ///< standard output and standard error, interleaved
};

/// Runs shell command line `command` in `folder`, its standard error joined to its standard output.
/// The program's sound goes to OpenAL Soft's null output (mixed in real time and dropped), so that
/// a run does the same with or without a sound device; a command that starts with its own
/// ALSOFT_DRIVERS=... chooses another.
inline ProcessRun runInFolder(const std::string& folder, const std::string& command) {
    const std::string line = "cd '" + folder + "' && export ALSOFT_DRIVERS=null && " + command + " 2>&1";
    ProcessRun run;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) run.output += buffer.data();
    const int status = pclose(pipe);
    if (status != -1) run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

} // namespace Engine::test
