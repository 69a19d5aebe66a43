/*
 * Both readRegularFile overloads pass through the readInto template, which calls checkRegularFile
 * on the path before it opens anything. On POSIX systems checkStat judges both that first look and
 * the fstat of the opened descriptor, so the two apply the same rules, and the size from the
 * second sets how much is read. Elsewhere the path is checked once and a stream reads it.
 */
#include "core/platform/RegularFile.h"

#include <cerrno>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <algorithm>
#include <filesystem>
#include <fstream>
#endif

namespace Engine::epriv::platform {

namespace {

std::string tooLarge(std::uint64_t size, std::uint64_t maxBytes) {
    return "file of " + std::to_string(size) + " bytes is larger than the " + std::to_string(maxBytes) +
           " bytes allowed";
}

#if defined(__unix__) || defined(__APPLE__)

std::string reasonOf(int code) { return "cannot be opened (" + std::generic_category().message(code) + ")"; }

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is not a regular file (a FIFO)";
    if (S_ISCHR(mode)) return "is not a regular file (a character device)";
    if (S_ISBLK(mode)) return "is not a regular file (a block device)";
    if (S_ISSOCK(mode)) return "is not a regular file (a socket)";
    return "is not a regular file";
}

// The type comes first, because st_size need not be a byte count for other kinds of file. The
// limit is inclusive: with maxBytes 100, a file of 100 bytes passes and one of 101 is refused.
bool checkStat(const struct stat& info, std::uint64_t maxBytes, std::uint64_t& size, std::string& error) {
    if (!S_ISREG(info.st_mode)) {
        error = kindOf(info.st_mode);
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes) {
        error = tooLarge(size, maxBytes);
        return false;
    }
    return true;
}

/// Closes the descriptor it holds.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_Fd(fd) {}
    ~Descriptor() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    Descriptor(const Descriptor&) = delete; // owns a descriptor
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_Fd; }

private:
    int m_Fd;
};

// Buffer needs contiguous one-byte elements, since file sizes and read counts are used directly as
// element counts and offsets.
template <class Buffer>
bool readInto(const std::string& path, std::uint64_t maxBytes, Buffer& out, std::string& error) {
    // Emptied first, so the early returns below leave no old contents behind.
    out.clear();
    std::uint64_t size = 0;
    if (!checkRegularFile(path, maxBytes, size, error)) return false;
    // Without blocking: a FIFO put in the file's place since the look above must not hold the
    // thread until a writer comes. Reads of a regular file ignore the flag.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        error = reasonOf(errno);
        return false;
    }
    struct stat info {};
    // Asks the descriptor, not the path, so the answer holds for the file being read even if the
    // path now names another.
    if (::fstat(file.get(), &info) != 0) {
        error = reasonOf(errno);
        return false;
    }
    if (!checkStat(info, maxBytes, size, error)) return false;
    out.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // One read may return less than asked: for 10 bytes, a first read of 6 leaves done at 6 and
    // the next asks for 4. A size of 0 skips the loop and succeeds with an empty result.
    while (done < out.size()) {
        const ssize_t got = ::read(file.get(), out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot be read (" + std::generic_category().message(errno) + ")";
            out.clear();
            return false;
        }
        if (got == 0) break; // the file shrank since it was sized
        done += static_cast<std::size_t>(got);
    }
    // Drops the unread tail: 7 bytes from a file sized at 10 leave 7 and still count as success.
    out.resize(done);
    return true;
}

#else

template <class Buffer>
bool readInto(const std::string& path, std::uint64_t maxBytes, Buffer& out, std::string& error) {
    out.clear();
    std::uint64_t size = 0;
    if (!checkRegularFile(path, maxBytes, size, error)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot be opened";
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    // The stream's count tells how many bytes came, so a short read shrinks the buffer and still
    // returns true.
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return true;
}

#endif

} // namespace

#if defined(__unix__) || defined(__APPLE__)

bool checkRegularFile(const std::string& path, std::uint64_t maxBytes, std::uint64_t& size, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = reasonOf(errno);
        return false;
    }
    return checkStat(info, maxBytes, size, error);
}

#else

bool checkRegularFile(const std::string& path, std::uint64_t maxBytes, std::uint64_t& size, std::string& error) {
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (code || !std::filesystem::exists(status)) {
        error = "cannot be opened (No such file or directory)";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "is not a regular file";
        return false;
    }
    size = std::filesystem::file_size(path, code);
    // Tested before the limit, because file_size returns the largest value on an error, which
    // would pass for a file that is too large.
    if (code) {
        error = "cannot be opened (" + code.message() + ")";
        return false;
    }
    if (size > maxBytes) {
        error = tooLarge(size, maxBytes);
        return false;
    }
    return true;
}

#endif

bool readRegularFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
    return readInto(path, maxBytes, bytes, error);
}

bool readRegularFile(const std::string& path, std::uint64_t maxBytes, std::string& text, std::string& error) {
    return readInto(path, maxBytes, text, error);
}

} // namespace Engine::epriv::platform
