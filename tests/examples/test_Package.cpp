// The engine as an installed CMake package: `cmake --install` into a temporary prefix, then the
// smallest program (examples/minimal) configured and built as a project of its own that knows
// only that prefix, run headless for a few frames: exit code, picture, and the engine data it
// found through the package.

#include "ProgramRun.h"

#include "support/TempDirectory.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Viewer::test::contains;
using Viewer::test::cornerBackground;
using Viewer::test::middleDifference;
using Viewer::test::ProgramRun;
using Viewer::test::runProgram;

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Package, TheMinimalProgramBuildsAgainstTheInstalledEngineAndRuns) {
    const Engine::test::TempDirectory root("quorvo_package_");
    ASSERT_FALSE(root.path().empty());
    const std::filesystem::path prefix = root / "prefix";
    const std::filesystem::path build = root / "build";
    const std::string cmake = quoted(QUORVO_CMAKE_COMMAND);

    // Install: the library, its headers in their module folders, the package files, the data.
    const ProgramRun install =
        runProgram(root.path().string(), cmake + " --install " + quoted(QUORVO_BINARY_DIR) + " --prefix " + quoted(prefix));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    for (const char* file : {"include/quorvo/engine/EngineCore.h", "include/quorvo/render/lights/SunLight.h",
                             "include/quorvo/ecs/MeshInstance.h", "share/QuorvoEngine/data/Fonts/consolas.fnt",
                             "share/QuorvoEngine/data/Textures/icon.png", "bin/quorvo-viewer"})
        EXPECT_TRUE(std::filesystem::exists(prefix / file)) << file;
    std::filesystem::path config;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix))
        if (entry.path().filename() == "QuorvoEngineConfig.cmake") config = entry.path();
    ASSERT_FALSE(config.empty()) << "no QuorvoEngineConfig.cmake under " << prefix;
    EXPECT_TRUE(contains(fileText(config), "find_dependency(Bullet)"));

    // An outside project: it is given the prefix and nothing of this source tree but its folder.
    const ProgramRun configure =
        runProgram(root.path().string(), cmake + " -S " + quoted(QUORVO_SOURCE_DIR "/examples/minimal") + " -B " +
                                             quoted(build) + " -DCMAKE_PREFIX_PATH=" + quoted(prefix) +
                                             " -DCMAKE_BUILD_TYPE=" QUORVO_BUILD_TYPE " -DCMAKE_CXX_COMPILER=" +
                                             quoted(QUORVO_CXX_COMPILER) + " '-DCMAKE_CXX_FLAGS=" QUORVO_EXTRA_FLAGS
                                             "' '-DCMAKE_EXE_LINKER_FLAGS=" QUORVO_EXTRA_FLAGS "'");
    ASSERT_EQ(configure.exitCode, 0) << configure.output;
    const ProgramRun compile = runProgram(root.path().string(), cmake + " --build " + quoted(build) + " -j 2");
    ASSERT_EQ(compile.exitCode, 0) << compile.output;
    // Its compiler saw the installed headers, never this tree's.
    const std::string flags = fileText(build / "CMakeFiles/quorvo-minimal.dir/flags.make");
    EXPECT_TRUE(contains(flags, (prefix / "include/quorvo").string())) << flags;
    EXPECT_FALSE(contains(flags, QUORVO_SOURCE_DIR "/src")) << flags;

    // Run from elsewhere: the window icon comes from the installed data.
    const std::filesystem::path shot = root / "cube.png";
    const ProgramRun run = runProgram(root.path().string(), quoted(build / "quorvo-minimal") +
                                                                " --frames=3 --fixed-dt=0.05 --screenshot=" + quoted(shot));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "---- Initial scene set to: Cube")) << run.output;
    EXPECT_TRUE(contains(run.output, (prefix / "share/QuorvoEngine/data/Textures/icon.png").string() + " - loaded."))
        << run.output;

    // An orange cube in the middle of a black picture.
    sf::Image image;
    ASSERT_TRUE(image.loadFromFile(shot.string()));
    ASSERT_EQ(image.getSize(), sf::Vector2u(1024, 768));
    const sf::Color background = cornerBackground(image);
    EXPECT_EQ(background, sf::Color(0, 0, 0));
    EXPECT_GT(middleDifference(image, background), 0.5);
    const sf::Color centre = image.getPixel(512, 384);
    EXPECT_GT(centre.r, centre.g) << "not orange";
    EXPECT_GT(centre.g, centre.b) << "not orange";
}

} // namespace
