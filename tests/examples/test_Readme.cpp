// The README's "Use the engine in your game" shows the smallest program whole: the text there is
// the file examples/minimal/main.cpp, so that the two never drift apart.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Readme, ShowsTheMinimalProgramWhole) {
    const std::string readme = fileText(QUORVO_SOURCE_DIR "/README.md");
    const std::string program = fileText(QUORVO_SOURCE_DIR "/examples/minimal/main.cpp");
    ASSERT_FALSE(program.empty());
    const std::size_t section = readme.find("## Use the engine in your game");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(readme.find("```cpp\n" + program + "```\n", section), std::string::npos)
        << "copy examples/minimal/main.cpp into the README's code block";
}

} // namespace
