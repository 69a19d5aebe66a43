/*
 * Checks how command line arguments become run options: which values are accepted, which are
 * refused with a UsageError, and what stays unset when an option is not given. The option tests go
 * through a small helper that supplies the program name, so they list only the arguments they care
 * about. The last test covers buildFlagSet, which turns the same kind of argument list into a set
 * of lower-case words.
 */
#include "engine/Flags.h"
#include "engine/RunOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::epriv::RunOptions;
using Engine::epriv::UsageError;

namespace {

RunOptions parse(std::vector<const char*> args) {
    // Parsing expects the program name at index 0, and the vector is taken by value so that it can
    // be inserted here. Unlike main's argv, the array has no null pointer at its end, so parse has
    // to go by the count.
    args.insert(args.begin(), "quorvo-space");
    return RunOptions::parse(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(RunOptions, DefaultsKeepThePlainGame) {
    // Words and options that RunOptions does not know are passed over, not refused; only a known
    // option with a bad value is an error.
    const RunOptions o = parse({"console", "--unknown", "whatever"});
    EXPECT_FALSE(o.frames);
    EXPECT_FALSE(o.fixedDt);
    EXPECT_FALSE(o.seed);
    EXPECT_FALSE(o.duration);
    EXPECT_TRUE(o.screenshot.empty());
    EXPECT_TRUE(o.inputScript.empty());
    EXPECT_FALSE(o.timingSummary);
    EXPECT_FALSE(o.physicsDebug);
    EXPECT_FALSE(o.noInstancing);
}

TEST(RunOptions, ValidValues) {
    const RunOptions o = parse({"--frames=60", "--fixed-dt=0.0166", "--seed=42", "--screenshot=shot.png",
                                "--input-script=keys.txt", "--timing-summary", "--duration=2.5", "--physics-debug",
                                "--no-instancing"});
    EXPECT_EQ(*o.frames, 60u);
    EXPECT_DOUBLE_EQ(*o.fixedDt, 0.0166);
    EXPECT_EQ(*o.seed, 42u);
    EXPECT_DOUBLE_EQ(*o.duration, 2.5);
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_EQ(o.inputScript, "keys.txt");
    EXPECT_TRUE(o.timingSummary);
    EXPECT_TRUE(o.physicsDebug);
    EXPECT_TRUE(o.noInstancing);
    // Zero is a valid fixed step, so code that uses it must ask whether the option is present, not
    // whether its value is nonzero.
    EXPECT_DOUBLE_EQ(*parse({"--fixed-dt=0"}).fixedDt, 0.0);

    // This option works with or without a list. Alone it turns the census on and leaves the frames
    // empty; an empty list after "=" is refused.
    EXPECT_TRUE(parse({"--gl-census"}).glCensus);
    EXPECT_TRUE(parse({"--gl-census"}).glCensusFrames.empty());
    const RunOptions census = parse({"--gl-census=20,600,7"});
    EXPECT_TRUE(census.glCensus);
    // The frames keep the order in which they were given: 7 stays last, and nothing is sorted.
    EXPECT_EQ(census.glCensusFrames, (std::vector<std::uint64_t>{20, 600, 7}));

    const RunOptions loop = parse({"--record-input=run.txt", "--screenshot-frames=4,8", "--shader-dir=shaders", "--watch"});
    EXPECT_EQ(loop.recordInput, "run.txt");
    EXPECT_EQ(loop.screenshotFrames, (std::vector<std::uint64_t>{4, 8}));
    EXPECT_EQ(loop.shaderDir, "shaders");
    EXPECT_TRUE(loop.watch);
    EXPECT_EQ(loop.program, "quorvo-space");
}

TEST(RunOptions, InvalidValuesAreUsageErrorsNamingTheArgument) {
    // Besides values out of range, this covers a missing "=", trailing letters, and lists with an
    // empty entry or a wrong separator. Functions such as strtoul would accept "-1" and wrap it to
    // a large number, so the sign needs its own check.
    for (const char* bad : {"--frames=0", "--frames=-3", "--frames=ten", "--frames=", "--frames=5x", "--frames",
                            "--fixed-dt=-0.1", "--fixed-dt=nan", "--fixed-dt=inf", "--fixed-dt=abc", "--seed=-1",
                            "--seed=99999999999", "--screenshot=", "--input-script=", "--duration=0",
                            "--gl-census=", "--gl-census=0", "--gl-census=5,", "--gl-census=,5", "--gl-census=5;6",
                            "--record-input=", "--record-input", "--shader-dir=", "--screenshot-frames=0",
                            "--screenshot-frames=x"}) {
        try {
            parse({bad});
            ADD_FAILURE() << bad << " was accepted";
        } catch (const UsageError& e) {
            // Cuts "--frames=0" down to "--frames". Without a "=", find returns npos and substr
            // keeps the whole argument.
            const std::string name = std::string(bad).substr(0, std::string(bad).find('='));
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(RunOptions, RenderQualityScaleAndTargetFrameRate) {
    const RunOptions none = parse({});
    EXPECT_FALSE(none.quality);
    EXPECT_FALSE(none.renderScale);
    EXPECT_FALSE(none.targetFps);

    struct Case {
        const char* arg;
        Engine::epriv::RenderQuality quality;
    };
    for (const Case c : {Case{"--quality=low", Engine::epriv::RenderQuality::Low},
                         Case{"--quality=medium", Engine::epriv::RenderQuality::Medium},
                         Case{"--quality=high", Engine::epriv::RenderQuality::High}}) {
        SCOPED_TRACE(c.arg);
        const RunOptions o = parse({c.arg});
        ASSERT_TRUE(o.quality);
        EXPECT_EQ(*o.quality, c.quality);
    }
    EXPECT_FLOAT_EQ(*parse({"--render-scale=0.5"}).renderScale, 0.5f);
    EXPECT_FLOAT_EQ(*parse({"--render-scale=0.75"}).renderScale, 0.75f);
    EXPECT_FLOAT_EQ(*parse({"--render-scale=1"}).renderScale, 1.0f);
    EXPECT_DOUBLE_EQ(*parse({"--target-fps=30"}).targetFps, 30.0);
    EXPECT_DOUBLE_EQ(*parse({"--target-fps=59.94"}).targetFps, 59.94);

    // Quality names are matched with their case, so "Low" fails where "low" passes. For the scale,
    // 0.5 and 1 are accepted above while 0.4 and 1.5 are refused. Comparisons with NaN are false,
    // so a test for "too small or too large" alone would let it through.
    for (const char* bad : {"--quality=ultra", "--quality=", "--quality=Low", "--quality", "--render-scale=0.4",
                            "--render-scale=1.5", "--render-scale=half", "--render-scale=", "--render-scale=nan",
                            "--render-scale", "--target-fps=0", "--target-fps=-30", "--target-fps=fast",
                            "--target-fps=inf", "--target-fps="}) {
        try {
            parse({bad});
            ADD_FAILURE() << bad << " was accepted";
        } catch (const UsageError& e) {
            const std::string name = std::string(bad).substr(0, std::string(bad).find('='));
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(RunOptions, AWholeNumberOutOfRangeIsRefusedWithBothBounds) {
    // The upper bounds are 2^32 - 1 for the seed and 2^64 - 1 for the frames. 18446744073709551616
    // is one too many for 64 bits, so it must be caught while the digits are read, not compared
    // afterwards.
    const struct {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"--seed=99999999999999999999", "expected a whole number from 0 to 4294967295"},
        {"--seed=-1", "expected a whole number from 0 to 4294967295"},
        {"--frames=0", "expected a whole number from 1 to 18446744073709551615"},
        {"--frames=18446744073709551616", "expected a whole number from 1 to 18446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        try {
            parse({c.argument});
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(Flags, ArgumentsAreLowerCasedAndCollapsed) {
    const char* argv[] = {"C:/Games/Quorvo.EXE", "CONSOLE", "Console", "console", "Other"};
    const auto flags = Engine::epriv::buildFlagSet(5, argv);
    // Five arguments give three entries: the three spellings of "console" become one, and the
    // program's path at index 0 is kept as an entry too.
    EXPECT_EQ(flags.size(), 3u);
    EXPECT_EQ(flags.count("console"), 1u);
    EXPECT_EQ(flags.count("c:/games/quorvo.exe"), 1u);
    EXPECT_EQ(flags.count("other"), 1u);
    const char* none[] = {"quorvo-space"};
    EXPECT_EQ(Engine::epriv::buildFlagSet(1, none).count("console"), 0u);
}
