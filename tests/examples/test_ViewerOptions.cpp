// The viewer's command line: the model, --animation and --help are the viewer's; the engine's
// options (and "console") are left to the engine; unknown options and unusable lines are named.

#include "ViewerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the parser on a list as a shell would hand it over. The list is taken by value, so adding
// to it leaves the caller's table row unchanged.
Viewer::ViewerOptions parse(std::vector<const char*> arguments) {
    // The program name fills argv[0], which the parser must not read as a model: the empty row
    // below becomes a count of 1 and still has to report "no model given". The array has no
    // closing null pointer, so the count alone marks its end.
    arguments.insert(arguments.begin(), "quorvo-viewer");
    return Viewer::ViewerOptions::parse(static_cast<int>(arguments.size()), arguments.data());
}

// The rows mix the order of model and options. Of two --animation options the last wins (a, then
// b, gives b), and "CONSOLE" in capitals is not mistaken for the model.
TEST(ViewerOptions, TakesTheModelAndTheAnimationAndLeavesTheEngineFlags) {
    const struct {
        std::vector<const char*> arguments;
        std::string model;
        std::string animation;
    } cases[] = {
        {{"duck.dae"}, "duck.dae", ""},
        {{"--frames=3", "models/duck.dae", "--screenshot=a.png"}, "models/duck.dae", ""},
        {{"--animation=Walk", "man.fbx"}, "man.fbx", "Walk"},
        {{"man.fbx", "--animation=Armature|Action", "--fixed-dt=0.05"}, "man.fbx", "Armature|Action"},
        {{"CONSOLE", "ship.objcc", "--timing-summary", "--gl-census"}, "ship.objcc", ""},
        {{"--animation=a", "x.x", "--animation=b"}, "x.x", "b"},
        {{"x.x", "--quality=low", "--render-scale=0.75", "--target-fps=30"}, "x.x", ""},
    };
    for (const auto& c : cases) {
        // A UsageError is not caught here, so a row that is wrongly refused ends the test and the
        // rows after it are not tried.
        const Viewer::ViewerOptions options = parse(c.arguments);
        EXPECT_EQ(options.model, c.model);
        EXPECT_EQ(options.animation, c.animation);
        EXPECT_FALSE(options.help);
    }
}

// The first row gives only a model and so fixes the defaults: neutral, 0 stops, automatic. Each
// later row changes some of them and expects the rest to stay.
TEST(ViewerOptions, TakesTheToneMappingTheExposureAndTheBackground) {
    using Viewer::Background;
    using Viewer::ToneMapping;
    const struct {
        std::vector<const char*> arguments;
        ToneMapping toneMapping;
        // In stops, with an optional sign: "-1.5", "2" and "+0.25" must all be read.
        float exposure;
        Background background;
    } cases[] = {
        {{"a.glb"}, ToneMapping::Neutral, 0.0f, Background::Automatic},
        {{"a.glb", "--tone-mapping=designed"}, ToneMapping::Designed, 0.0f, Background::Automatic},
        {{"--tone-mapping=reinhard", "a.glb", "--exposure=-1.5"}, ToneMapping::Reinhard, -1.5f, Background::Automatic},
        {{"a.glb", "--tone-mapping=filmic", "--background=environment"}, ToneMapping::Filmic, 0.0f, Background::Environment},
        {{"a.glb", "--tone-mapping=uncharted", "--exposure=2", "--background=plain"}, ToneMapping::Uncharted, 2.0f,
         Background::Plain},
        {{"a.glb", "--tone-mapping=none", "--exposure=+0.25"}, ToneMapping::None, 0.25f, Background::Automatic},
    };
    for (const auto& c : cases) {
        const Viewer::ViewerOptions options = parse(c.arguments);
        // The last argument labels a failure, so no row may be empty: back() needs an element.
        EXPECT_EQ(options.toneMapping, c.toneMapping) << c.arguments.back();
        EXPECT_FLOAT_EQ(options.exposure, c.exposure) << c.arguments.back();
        EXPECT_EQ(options.background, c.background) << c.arguments.back();
    }
}

TEST(ViewerOptions, HelpNeedsNoModel) {
    // Without a model this line would otherwise throw, so a request for help has to win over the
    // missing model.
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"-h", "duck.dae"}).help);
    EXPECT_NE(std::string(Viewer::ViewerOptions::usage()).find("--animation=NAME"), std::string::npos);
    for (const char* option : {"--quality=low|medium|high", "--render-scale=S", "--target-fps=N"})
        EXPECT_NE(std::string(Viewer::ViewerOptions::usage()).find(option), std::string::npos) << option;
}

TEST(ViewerOptions, UnusableCommandLinesNameTheProblem) {
    const struct {
        std::vector<const char*> arguments;
        // Only a part of the error text, so a row may hold just its telling end: "1.5ev" must be
        // refused whole, not read as 1.5, and 40 lies outside -20 to 20.
        std::string message;
    } cases[] = {
        {{}, "no model given"},
        {{"--frames=3", "console"}, "no model given"},
        {{"a.obj", "b.obj"}, "one model at a time: 'a.obj' and 'b.obj'"},
        {{"a.obj", "--animation="}, "'--animation=' needs the name of an animation"},
        {{"a.obj", "--animations=Walk"}, "unknown option '--animations=Walk' (did you mean --animation=NAME?)"},
        {{"a.obj", "--frame=3"}, "unknown option '--frame=3' (did you mean --frames=N?)"},
        {{"a.obj", "--tone-mapping=aces"}, "'--tone-mapping=' takes neutral, reinhard, filmic, uncharted, none or designed, not 'aces'"},
        {{"a.obj", "--exposure=bright"}, "'--exposure=' takes a number of stops from -20 to 20, not 'bright'"},
        {{"a.obj", "--exposure=1.5ev"}, "not '1.5ev'"},
        {{"a.obj", "--exposure=40"}, "not '40'"},
        {{"a.obj", "--exposure="}, "'--exposure=' takes a number of stops"},
        {{"a.obj", "--background=sky"}, "'--background=' takes plain or environment, not 'sky'"},
    };
    for (const auto& c : cases) {
        try {
            parse(c.arguments);
            // Reached only when parse returns normally. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const Viewer::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
