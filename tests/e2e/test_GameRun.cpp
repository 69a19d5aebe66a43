// Runs the built game as a player or a script would, and checks what it prints, its exit code
// and the picture it leaves.
#include "support/ProcessRun.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using GameProcess = Engine::test::ProcessRun;

// The environment text precedes the quoted binary in a shell command, so "env DISPLAY=" affects
// that one run only, and the arguments may carry shell syntax such as & and $!. Relative paths in
// the arguments resolve against QUORVO_BINARY_DIR.
GameProcess runGame(const std::string& arguments, const std::string& environment = "") {
    return Engine::test::runInFolder(QUORVO_BINARY_DIR, environment + " '" QUORVO_GAME_BINARY "' " + arguments);
}

// The temporary stream closes at the end of its statement, so the text is written out before the
// game starts. Callers remove the file.
std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = std::string(QUORVO_BINARY_DIR) + "/" + name;
    std::ofstream(path) << text;
    return path;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(GameRun, BoundedRunReportsContextTimingAndWritesTheScreenshot) {
    const std::string shot = std::string(QUORVO_BINARY_DIR) + "/e2e_shot.png";
    // A picture left by an earlier run would let the load below succeed even if this run wrote
    // none.
    std::remove(shot.c_str());
    const GameProcess run = runGame("console --frames=60 --fixed-dt=0.0166 --screenshot=e2e_shot.png --timing-summary");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Using OpenGL: 4.5, with depth bits: 24 and stencil bits: 0\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "---- Initial scene set to: ")) << run.output;
    EXPECT_TRUE(contains(run.output, "Timing summary: frames=60 logic=")) << run.output;
    sf::Image image;
    ASSERT_TRUE(image.loadFromFile(shot)) << run.output;
    EXPECT_EQ(image.getSize(), sf::Vector2u(1024, 768));
    std::remove(shot.c_str());
}

TEST(GameRun, ClosingTheWindowEndsTheRunCleanly) {
    // The leading number is the frame: close arrives on frame 3, and the summary must count three
    // frames although no --frames limit is given.
    const std::string script = writeScript("e2e_close.txt", "3 close\n");
    const GameProcess run = runGame("--input-script=" + script + " --timing-summary");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Timing summary: frames=3 ")) << run.output;
    std::remove(script.c_str());
}

TEST(GameRun, TerminationSignalEndsTheRunCleanlyWithNoGLObjectLeft) {
    // No frame limit: the run ends only because of the signal, after the frame in progress.
    const std::string shot = std::string(QUORVO_BINARY_DIR) + "/signal_stop.png";
    std::remove(shot.c_str());
    // With the physics wireframes on, whose buffers outlive the window, the census still ends at 0.
    const GameProcess run = runGame("--fixed-dt=0.0166 --physics-debug --gl-census --screenshot=" + shot + " & game=$!; sleep 4; "
                                    "kill -TERM $game; wait $game");
    // The command runs the game in the background, keeps its process id from $!, and ends with
    // wait, which passes on the game's own exit status. A game killed outright by the signal would
    // give 128 + 15 = 143 instead of 0.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Screenshot written to " + shot)) << run.output;
    EXPECT_TRUE(contains(run.output, "GL objects left at exit: total=0 ")) << run.output;
    std::remove(shot.c_str());
}

TEST(GameRun, UnusableArgumentsEndStartUpWithCodeTwoAndOneLine) {
    const std::string script = writeScript("e2e_bad.txt", "# fine\n1 press Space\n2 hop Space\n");
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--input-script=" + script, script + ":3: unknown event 'hop'"},
        {"--input-script=/nonexistent/keys.txt", "/nonexistent/keys.txt: cannot open the input script"},
        {"--frames=0", "--frames=0"},
        {"--fixed-dt=fast", "--fixed-dt=fast"},
        {"--frame=60", "unknown option '--frame=60' (did you mean --frames=N?)"},
        {"--record-inputs=x.txt", "unknown option '--record-inputs=x.txt' (did you mean --record-input=PATH?)"},
        {"--shader-dir=/nonexistent/shaders", "--shader-dir=/nonexistent/shaders: no such folder"},
        {"--record-input=/nonexistent/run.txt", "/nonexistent/run.txt: cannot write the input recording"},
    };
    for (const auto& c : cases) {
        const GameProcess run = runGame(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        // The first newline must also be the last character, which allows exactly one line. For
        // empty output both sides wrap to the same value, so the message check above is what rules
        // that out.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    }
    std::remove(script.c_str());
}

TEST(GameRun, SpecialScriptsAndWindowsBeyondTheContextEndStartUpWithCodeTwoAndOneLine) {
    // A FIFO as the script would wait for a writer for ever and /dev/zero would fill memory; a
    // window the parser allows may still be more than this context can render.
    const std::string fifo = std::string(QUORVO_BINARY_DIR) + "/e2e_script_fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--input-script=" + fifo, fifo + ": cannot open the input script: is not a regular file (a FIFO)"},
        {"--input-script=/dev/zero", "/dev/zero: cannot open the input script: is not a regular file (a character device)"},
        {"--window-size=16384x16384 --frames=1", "a window of 16384 x 16384 pixels (--window-size): "},
        {"--seed=99999999999999999999", "expected a whole number from 0 to 4294967295"},
    };
    for (const auto& c : cases) {
        const GameProcess run = runGame(c.arguments, "timeout -k 5 60");
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        // The window's line is printed before its size is known to be too large.
        const std::string rest = run.output.substr(run.output.find(c.message));
        EXPECT_EQ(rest.find('\n'), rest.size() - 1) << "one line: " << run.output;
        EXPECT_FALSE(contains(run.output, "fatal error")) << run.output;
    }
    std::remove(fifo.c_str());
}

TEST(GameRun, AReplacedFinalStageShowsInTheFrameWithTheDefaultSettings) {
    // Without depth of field the frame's final image comes from a composed program: the
    // replacement must reach the picture all the same.
    const std::string dir = std::string(QUORVO_BINARY_DIR) + "/e2e_final_override";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/final.frag") << "\nvoid main(){ gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";
    const std::string shot = dir + "/shot.png";
    std::remove(shot.c_str());
    const GameProcess run = runGame("--frames=2 --fixed-dt=0.0166 --seed=1 --window-size=160x120 --shader-dir=" + dir +
                                    " --screenshot=" + shot);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    sf::Image image;
    ASSERT_TRUE(image.loadFromFile(shot)) << run.output;
    std::size_t magenta = 0;
    for (unsigned y = 0; y < image.getSize().y; ++y)
        for (unsigned x = 0; x < image.getSize().x; ++x) {
            const sf::Color c = image.getPixel(x, y);
            magenta += c.r > 240 && c.g < 15 && c.b > 240 ? 1 : 0;
        }
    // The game's overlay panel covers part of the picture; everywhere else is the stage's colour
    // (the built-in stage gives none of it).
    EXPECT_GT(magenta, image.getSize().x * image.getSize().y / 3) << run.output;
    std::filesystem::remove_all(dir);
}

TEST(GameRun, HelpListsTheOptionsAndOpensNoWindow) {
    const GameProcess run = runGame("--help", "env DISPLAY=");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "usage: quorvo-space [console] [options]\n")) << run.output;
    for (const char* option : {"--frames=N", "--fixed-dt=S", "--window-size=WxH", "--input-script=PATH", "--profile",
                               "--record-input=PATH", "--screenshot-frames=F,...", "--shader-dir=DIR", "--watch",
                               "--quality=low|medium|high", "--render-scale=S", "--target-fps=N"})
        EXPECT_TRUE(contains(run.output, option)) << option << "\n" << run.output;
}

TEST(GameRun, NoDisplayIsOneLineAndExitCodeOne) {
    const GameProcess run = runGame("--frames=1", "env DISPLAY=");
    // Code 1 keeps a failure to open the window distinct from code 2, which reports unusable
    // arguments.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "cannot open a window")) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
}
