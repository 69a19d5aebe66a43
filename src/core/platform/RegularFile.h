#pragma once
// RegularFile: reading outside data only from regular files of a bounded size. The file's type
// and size are taken (through links) before it is opened, and again from the opened descriptor,
// so that a FIFO, a device such as /dev/zero or a file larger than the caller can take is
// refused with a reason instead of blocking the thread or taking all memory. A FIFO renamed over
// the file between the two looks is opened without blocking and refused then.
//
// POSIX calls on Linux and the other Unix systems; elsewhere std::filesystem's checks. Any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Engine::epriv::platform {

/**
 * @brief Checks that `path` names a regular file (after following links) of at most `maxBytes`.
 * @param size receives the file's size when the check passes.
 * @param error receives one short reason when it fails: "cannot be opened (No such file or
 *        directory)", "is not a regular file (a FIFO)", "file of N bytes is larger than the M bytes allowed", ...
 */
[[nodiscard]] bool checkRegularFile(const std::string& path, std::uint64_t maxBytes, std::uint64_t& size,
                                    std::string& error);

/**
 * @brief Reads the whole of `path` into `bytes` after the checks of checkRegularFile.
 * @return false with `error` set and `bytes` empty when the file is refused or cannot be read.
 *         Never reads more than the size the opened file reports, however the file grows.
 */
[[nodiscard]] bool readRegularFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes,
                                   std::string& error);

/// As readRegularFile, into text.
[[nodiscard]] bool readRegularFile(const std::string& path, std::uint64_t maxBytes, std::string& text,
                                   std::string& error);

} // namespace Engine::epriv::platform
