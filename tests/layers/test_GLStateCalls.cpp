// GL state is set through the state cache only: no folder but gl/ calls the state functions.
#include "GLStateCallCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using Engine::test::findGLStateCalls;
using Engine::test::isCachedGLStateFunction;

namespace {

// Gives each test a scratch source tree on disk: the test writes small files under `root`, then
// scans them as if they were src/.
class GLStateCallFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("quorvo_gl_state_calls_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and the same seed and test name give the
        // same path again. Files left there would add calls to the count.
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // scan reads it.
        std::ofstream(root / relative) << text;
    }
    fs::path root;
};

} // namespace

TEST(GLStateCalls, NoFileOutsideTheGLFolderSetsGLStateDirectly) {
    const fs::path source = fs::path(QUORVO_SOURCE_DIR) / "src";
    // A wrong path stops the test here, so an empty report can't stand for a folder that isn't
    // there.
    ASSERT_TRUE(fs::is_directory(source)) << source;
    std::string report;
    for (const auto& call : findGLStateCalls(source))
        report += "src/" + call.file + ":" + std::to_string(call.line) + ": calls " + call.function + "\n";
    EXPECT_TRUE(report.empty()) << "GL state set around the state cache (use GLStateCache):\n" << report;
}

TEST(GLStateCalls, TheStateFunctionsAreTheCachedOnes) {
    // Some false rows are near misses: glEnableVertexAttribArray begins with glEnable, so a bare
    // prefix match would fail the table.
    const struct {
        const char* function;
        bool cached;
    } cases[] = {
        {"glBlendFunc", true},       {"glBlendFuncSeparate", true}, {"glBlendEquation", true},
        {"glStencilFunc", true},     {"glStencilOpSeparate", true}, {"glStencilMask", true},
        {"glEnable", true},          {"glDisablei", true},          {"glDepthFunc", true},
        {"glDepthMask", true},       {"glColorMask", true},         {"glCullFace", true},
        {"glClear", false},          {"glDrawArrays", false},       {"glEnableVertexAttribArray", false},
        {"glDepthRange", false},     {"glClearStencil", false},     {"glBindTexture", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isCachedGLStateFunction(c.function), c.cached) << c.function;
}

TEST_F(GLStateCallFixture, CallsAreNamedWithFileAndLineAndCommentsAndTheGLFolderPass) {
    write("gl/GLStateCache.cpp", "void f() { glBlendFunc(1, 0); glEnable(2); }\n");
    write("render/Pass.cpp", "// glBlendFunc(1, 0) in a comment\n"
                             "void g() {\n"
                             "    glClear(1); glEnableVertexAttribArray(0);\n"
                             "    const char* s = \"glStencilMask(0)\";\n"
                             "    /* glDisable(3);\n"
                             "       glDepthMask(0); */\n"
                             "    glStencilFunc (1, 0, 0); glDepthFunc(2);\n"
                             "}\n");
    write("resources/Texture.h", "#pragma once\ninline void h() {\n  glColorMask(1, 1, 1, 1);\n}\n");
    // Would be a fourth call if files that aren't C++ sources were scanned.
    write("render/notes.txt", "glEnable(1);\n");

    const auto found = findGLStateCalls(root);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].file, "render/Pass.cpp");
    EXPECT_EQ(found[0].line, 7);
    EXPECT_EQ(found[0].function, "glStencilFunc");
    EXPECT_EQ(found[1].file, "render/Pass.cpp");
    EXPECT_EQ(found[1].line, 7);
    EXPECT_EQ(found[1].function, "glDepthFunc");
    EXPECT_EQ(found[2].file, "resources/Texture.h");
    EXPECT_EQ(found[2].line, 3);
    EXPECT_EQ(found[2].function, "glColorMask");
}
