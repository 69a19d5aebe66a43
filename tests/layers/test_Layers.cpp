// The direction of dependence: every include in the engine points to its own layer or below.
#include "LayerCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using Engine::test::findReachedHeaders;
using Engine::test::findUpwardIncludes;

namespace {

// Holds a small made-up engine tree for one test. Folder names directly under `root` matter, since
// they decide a file's layer.
class LayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("quorvo_layers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Starts from nothing even if an earlier run of the same name was cut short; a stale file
        // could bring includes the test doesn't expect.
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& text) {
        // Opening an ofstream doesn't create missing folders, and paths such as
        // render/detail/Pass.cpp need two.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    fs::path root;
};

} // namespace

TEST(Layers, NoIncludeInTheEnginePointsToAHigherLayer) {
    const fs::path source = fs::path(QUORVO_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(source)) << source;
    std::string report;
    // Gathers every offender before the single check below, so one failing run lists them all.
    for (const auto& upward : findUpwardIncludes(source))
        report += "src/" + upward.file + ":" + std::to_string(upward.line) + ": includes \"" + upward.included + "\"\n";
    EXPECT_TRUE(report.empty()) << "includes that point to a higher layer:\n" << report;
}

TEST_F(LayerFixture, UpwardIncludesAreNamedWithFileAndLineAndTheRestPass) {
    write("gl/State.h", "#pragma once\n");
    write("core/Window.h", "#pragma once\n#include \"gl/State.h\"\n");
    write("resources/Texture.h", "#pragma once\n#include \"core/Window.h\"\n#include <vector>\n");
    write("render/Renderer.h", "#pragma once\n#include \"resources/Texture.h\"\n");
    write("engine/Core.h", "#pragma once\n#include \"render/Renderer.h\"\n");
    write("core/Bad.cpp", "#include \"core/Window.h\"\n\n  #  include \"render/Renderer.h\"\n");
    // From ecs (rank 4) to engine (rank 6) points upward. "Local.h" has no folder in its name and
    // is found beside Scene.cpp, so it's in the same layer.
    write("ecs/Scene.cpp", "#include \"engine/Core.h\"\n#include \"Local.h\"\n");
    write("ecs/Local.h", "#pragma once\n");
    write("render/detail/Pass.cpp", "#include \"../Renderer.h\"\n#include \"engine/Core.h\"\n");

    const auto found = findUpwardIncludes(root);
    // Stops before the indexing below if the count is off.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].file, "core/Bad.cpp");
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[0].included, "render/Renderer.h");
    EXPECT_EQ(found[1].file, "ecs/Scene.cpp");
    EXPECT_EQ(found[1].included, "engine/Core.h");
    EXPECT_EQ(found[2].file, "render/detail/Pass.cpp");
    EXPECT_EQ(found[2].line, 2);
}

TEST(PublicHeaders, GameCodeIncludingEngineCoreCompilesNoBoostAsio) {
    // The worker pool's job queue is Asio, kept inside ThreadManager.cpp: a game's one include
    // of the engine stays light.
    const fs::path source = fs::path(QUORVO_SOURCE_DIR) / "src";
    std::string report;
    for (const auto& reached : findReachedHeaders(source, "engine/EngineCore.h"))
        if (reached.included.rfind("boost/asio", 0) == 0) report += "src/" + reached.file + ": <" + reached.included + ">\n";
    EXPECT_TRUE(report.empty()) << "engine/EngineCore.h reaches Boost.Asio:\n" << report;
}

TEST(PublicHeaders, TheSmallestProgramOnTheEngineIncludesNoGLHeader) {
    // A game makes its textures with the engine's TextureFormat, not with GL's enums.
    const fs::path source = fs::path(QUORVO_SOURCE_DIR) / "src";
    const fs::path minimal = fs::path(QUORVO_SOURCE_DIR) / "examples" / "minimal" / "main.cpp";
    // Without this check, a moved example could leave the report empty for want of a file to read.
    ASSERT_TRUE(fs::exists(minimal));
    std::string report;
    // The example lies outside src, so it's passed as a path of its own, while its engine includes
    // are looked up from `source`.
    for (const auto& reached : findReachedHeaders(source, minimal))
        if (reached.included.rfind("GL/", 0) == 0) report += reached.file + ": <" + reached.included + ">\n";
    EXPECT_TRUE(report.empty()) << "examples/minimal/main.cpp reaches GL:\n" << report;
}

TEST_F(LayerFixture, ReachedHeadersFollowQuotedIncludesOnceEach) {
    // Names Pool.h twice; a second visit would list its Asio include twice and break the
    // comparison below.
    write("engine/Core.h", "#pragma once\n#include \"core/Pool.h\"\n#include \"core/Pool.h\"\n#include <memory>\n");
    write("core/Pool.h", "#pragma once\n#include \"Detail.h\"\n#include <boost/asio/post.hpp>\n");
    write("core/Detail.h", "#pragma once\n#include <vector>\n");
    // No header includes this file, so its io_context.hpp must not appear: only what is included
    // is followed, not the .cpp beside a header.
    write("core/Pool.cpp", "#include <boost/asio/io_context.hpp>\n");

    const auto found = findReachedHeaders(root, "engine/Core.h");
    std::vector<std::string> seen;
    for (const auto& reached : found) seen.push_back(reached.file + " <" + reached.included + ">");
    // Sorting leaves the order of the walk out of the comparison but keeps duplicates, so a header
    // visited twice still fails.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"core/Detail.h <vector>", "core/Pool.h <boost/asio/post.hpp>",
                                              "engine/Core.h <memory>"}));
}
