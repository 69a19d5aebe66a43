// The start-up window size option: the default, accepted values, and every unusable spelling,
// each a usage error naming the argument.
#include "engine/WindowSize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::epriv::UsageError;
using Engine::epriv::WindowSize;

namespace {

WindowSize parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quorvo-space");
    return WindowSize::parse(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(WindowSize, WithoutTheOptionTheWindowIs1024By768) {
    // "--window-sizes" merely begins like the option, so it must not be taken for it; the default
    // size stays.
    const WindowSize size = parse({"console", "--frames=3", "--window-sizes=1x1"});
    EXPECT_EQ(size.width, 1024u);
    EXPECT_EQ(size.height, 768u);
}

TEST(WindowSize, AcceptedValuesAndTheLastOneCounts) {
    // 16384 is the largest side accepted, as 16385 is refused in the next test. In the last case
    // 160x120 replaces the earlier 640x480.
    const struct {
        std::vector<const char*> args;
        unsigned width, height;
    } cases[] = {
        {{"--window-size=320x240"}, 320, 240},
        {{"--window-size=1x1"}, 1, 1},
        {{"--window-size=16384x16384"}, 16384, 16384},
        {{"--window-size=640x480", "--frames=2", "--window-size=160x120"}, 160, 120},
    };
    for (const auto& c : cases) {
        // Adds the case's last argument to any failure message in this pass, which tells the table
        // rows apart.
        SCOPED_TRACE(c.args.back());
        const WindowSize size = parse(c.args);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST(WindowSize, UnusableValuesAreUsageErrorsNamingTheArgument) {
    // The form is strict: two plain numbers from 1 to 16384 joined by one lower-case 'x', with no
    // sign, space or extra part. 99999999999 does not fit in 32 bits and must be refused, not
    // wrapped to a smaller size.
    for (const char* arg : {"--window-size=", "--window-size=320", "--window-size=320x", "--window-size=x240",
                            "--window-size=0x240", "--window-size=320x0", "--window-size=16385x10",
                            "--window-size=-320x240", "--window-size=320X240", "--window-size=320x240x1",
                            "--window-size=320 x240", "--window-size=99999999999x1"}) {
        SCOPED_TRACE(arg);
        try {
            (void)parse({arg});
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            // The message has to quote the complete argument, value included, not just the
            // option's name.
            EXPECT_NE(std::string(e.what()).find(std::string("'") + arg + "'"), std::string::npos) << e.what();
        }
    }
    // Without '=' there is no value to read, yet the bare option is still an error rather than a
    // request for the default size.
    EXPECT_THROW((void)parse({"--window-size"}), UsageError);
}
