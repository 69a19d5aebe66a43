/*
 * Checks how command-line arguments are validated and how the help text is built, both from one
 * list of option specs. known() extends the engine's list with a program's own entry, and
 * verdict() turns the exception from checkOptions() into a string, so accepted and refused
 * arguments fit in one table.
 */
#include "engine/OptionTable.h"
#include "engine/RunOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using Engine::OptionSpec;
using Engine::epriv::checkOptions;
using Engine::epriv::engineOptions;
using Engine::epriv::UsageError;

namespace {

// The engine's options and one of a program's own.
std::vector<OptionSpec> known() {
    std::vector<OptionSpec> options = engineOptions();
    options.push_back({"--animation", "NAME", "play an animation"});
    return options;
}

// The usage error's text for `arg`, or "" when it is accepted.
std::string verdict(const char* arg) {
    // The plain word "console" goes along in each call, so an accepted verdict also shows that
    // words without dashes pass.
    const char* argv[] = {"program", "console", arg};
    try {
        checkOptions(3, argv, known());
    } catch (const UsageError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(OptionTable, KnownOptionsPassAndAnyOtherIsNamedWithTheNearest) {
    // Only the name before '=' is looked up, and the suggestion shows the option with its value
    // form: "--sed=4" leads to "--seed=N". A known option that takes no value is still refused
    // when given one, as with "--timing-summary=yes".
    const struct {
        const char* arg;
        const char* error;
    } cases[] = {
        {"--frames=60", ""},
        {"--frames", ""}, // its own parser says it needs a value
        {"--gl-census", ""},
        {"--gl-census=3,10", ""},
        {"--timing-summary", ""},
        {"--animation=Run", ""},
        {"model.obj", ""},
        {"-h", ""},
        {"--frame=60", "unknown option '--frame=60' (did you mean --frames=N?)"},
        {"--sed=4", "unknown option '--sed=4' (did you mean --seed=N?)"},
        {"--timing-summary=yes", "unknown option '--timing-summary=yes' (did you mean --timing-summary?)"},
        {"--framesx=2", "unknown option '--framesx=2' (did you mean --frames=N?)"},
        {"--animations=Run", "unknown option '--animations=Run' (did you mean --animation=NAME?)"},
        {"--physics", "unknown option '--physics' (did you mean --physics-debug?)"},
        {"--", "unknown option '--' (did you mean --frames=N?)"},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.arg), c.error) << c.arg;
}

TEST(OptionTable, HelpListsEveryOptionWithItsValue) {
    const std::string help = Engine::epriv::optionsHelp(known());
    for (const char* line : {"  --frames=N ", "  --gl-census[=F,...] ", "  --window-size=WxH ", "  --timing-summary ",
                             "  --animation=NAME ", "  --help "})
        EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
    // One newline per option: a description that spans several lines would break this count.
    EXPECT_EQ(static_cast<std::size_t>(std::count(help.begin(), help.end(), '\n')), known().size());
}
