// Reading outside data only from regular files of a bounded size: the file's type and size are
// known before a byte is read, and neither a FIFO nor a device holds the thread or fills memory.

#include "core/platform/RegularFile.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Engine::epriv::platform::checkRegularFile;
using Engine::epriv::platform::readRegularFile;

// Both outputs start with old content, so the test also shows that a read replaces what the caller
// passed in, even when the file has no bytes.
TEST(RegularFile, ARegularFileIsReadWholeAndAnEmptyOneGivesNothing) {
    Engine::test::TempDirectory dir("regular_file_");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir / "six.txt", std::ios::binary) << "abc\ndef";
    std::ofstream(dir / "empty.txt", std::ios::binary);
    std::string text = "stale";
    std::string error;
    ASSERT_TRUE(readRegularFile((dir / "six.txt").string(), 100, text, error)) << error;
    EXPECT_EQ(text, "abc\ndef");
    std::vector<std::uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(readRegularFile((dir / "empty.txt").string(), 100, bytes, error)) << error;
    EXPECT_TRUE(bytes.empty());
}

TEST(RegularFile, EverythingButARegularFileOfTheAllowedSizeIsRefusedWithItsReason) {
    Engine::test::TempDirectory dir("regular_file_");
    // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would hang the
    // test here.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The device never reports an end of file, so reading until the end would not stop. The links
    // are followed: the expected reasons name what they lead to.
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
    std::filesystem::create_directory(dir / "folder");
    // 3 GB without a byte on disk: only its size is ever looked at.
    {
        std::ofstream(dir / "huge", std::ios::binary);
        // The size lies above 2^31 and below 2^32, so it would turn negative in a signed 32-bit
        // integer.
        std::filesystem::resize_file(dir / "huge", 3'000'000'000ull);
    }
    std::ofstream(dir / "eleven", std::ios::binary) << "hello world";
    const struct {
        const char* name;
        std::uint64_t limit;
        std::string reason;
    } cases[] = {
        {"fifo", 1u << 20, "is not a regular file (a FIFO)"},
        {"link-to-fifo", 1u << 20, "is not a regular file (a FIFO)"},
        {"zero", 1u << 20, "is not a regular file (a character device)"},
        {"folder", 1u << 20, "is a folder, not a file"},
        {"huge", 1ull << 31, "file of 3000000000 bytes is larger than the 2147483648 bytes allowed"},
        {"eleven", 10, "file of 11 bytes is larger than the 10 bytes allowed"},
        {"missing", 1u << 20, "cannot be opened (No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The one byte put in beforehand shows that a refused read empties the output.
        std::vector<std::uint8_t> bytes{1};
        std::string error;
        EXPECT_FALSE(readRegularFile((dir / c.name).string(), c.limit, bytes, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_TRUE(bytes.empty());
        std::uint64_t size = 0;
        // Cleared so that the next comparison cannot pass on the text left by the read; both
        // functions must give the same reason.
        error.clear();
        EXPECT_FALSE(checkRegularFile((dir / c.name).string(), c.limit, size, error));
        EXPECT_EQ(error, c.reason);
    }
    std::uint64_t size = 0;
    std::string error;
    // The limit is inclusive: 11 bytes pass with a limit of 11, while the table refuses the same
    // file at 10.
    EXPECT_TRUE(checkRegularFile((dir / "eleven").string(), 11, size, error)) << error;
    EXPECT_EQ(size, 11u);
}

} // namespace
