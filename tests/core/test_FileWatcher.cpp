// The file watcher on a real inotify descriptor: changes it must not lose when the watched
// folder is deleted and made again, when the asset is a link to a file elsewhere, and when the
// kernel's event queue overflows between two looks.

#include "core/platform/FileWatcher.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Engine::epriv::platform::FileWatcher;

void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(FileWatcher, AFolderDeletedAndMadeAgainIsWatchedAgain) {
    Engine::test::TempDirectory dir("watcher_");
    const std::filesystem::path folder = dir / "textures";
    std::filesystem::create_directory(folder);
    const std::string file = (folder / "hull.png").string();
    write(file, "one");
    FileWatcher watcher;
    ASSERT_TRUE(watcher.watch(file));

    std::filesystem::remove_all(folder);
    EXPECT_TRUE(watcher.changed().empty()); // the watch ends with the folder
    std::filesystem::create_directory(folder);
    write(file, "two, written before the watch is set again");
    EXPECT_EQ(watcher.changed(), std::vector<std::string>{file});
    write(file, "three");
    EXPECT_EQ(watcher.changed(), std::vector<std::string>{file});
    EXPECT_TRUE(watcher.changed().empty());
}

TEST(FileWatcher, ALinkedAssetIsSeenWhenTheFileItLeadsToChanges) {
    Engine::test::TempDirectory dir("watcher_");
    std::filesystem::create_directory(dir / "data");
    std::filesystem::create_directory(dir / "shared");
    const std::filesystem::path real = dir / "shared" / "hull.png";
    write(real, "one");
    const std::string link = (dir / "data" / "hull.png").string();
    std::filesystem::create_symlink(real, link);
    FileWatcher watcher;
    ASSERT_TRUE(watcher.watch(link));

    write(real, "two");
    EXPECT_EQ(watcher.changed(), std::vector<std::string>{link});
    // The link made to lead to another file: that file is followed from then on.
    const std::filesystem::path other = dir / "shared" / "other.png";
    write(other, "other");
    const std::filesystem::path staged = dir / "data" / "hull.new";
    std::filesystem::create_symlink(other, staged);
    std::filesystem::rename(staged, link);
    EXPECT_EQ(watcher.changed(), std::vector<std::string>{link});
    write(other, "other, changed");
    EXPECT_EQ(watcher.changed(), std::vector<std::string>{link});
    write(real, "the old target: no longer the asset");
    EXPECT_TRUE(watcher.changed().empty());
}

TEST(FileWatcher, AnOverflowedEventQueueHasEveryWatchedFileChecked) {
    Engine::test::TempDirectory dir("watcher_");
    const std::string file = (dir / "hull.png").string();
    const std::string quiet = (dir / "quiet.png").string();
    write(file, "one");
    write(quiet, "never changes");
    FileWatcher watcher;
    ASSERT_TRUE(watcher.watch(file));
    ASSERT_TRUE(watcher.watch(quiet));
    // More writes than the queue holds (16384 events unless the system says otherwise), then the
    // watched file's, which the kernel drops.
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 16384;
    limitFile >> limit;
    for (long i = 0; i < limit + 600; ++i) write(dir / ("other" + std::to_string(i)), "x");
    write(file, "two, a longer text");
    EXPECT_EQ(watcher.changed(), std::vector<std::string>{file});
    EXPECT_TRUE(watcher.changed().empty());
}

} // namespace
