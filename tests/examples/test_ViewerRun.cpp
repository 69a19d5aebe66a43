// The viewer run as a user runs it, headless, on models of Debian's assimp-testmodels: a static
// Collada model, a skinned FBX model with its animation, and an OBJ model each end up in the
// middle of the picture; a missing, an unreadable model and an unknown animation end the run with
// one line; the mouse and the keys change what is drawn.

#include "ProgramRun.h"

#include "support/TempDirectory.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using Viewer::test::contains;
using Viewer::test::cornerBackground;
using Viewer::test::coverage;
using Viewer::test::middleDifference;
using Viewer::test::ProgramRun;

const std::string MODELS = QUORVO_ASSIMP_MODELS;
const std::string DUCK = MODELS + "/Collada/duck.dae";
const std::string BONES = MODELS + "/FBX/huesitos.fbx"; // 9 bones, one animation
const std::string BONES_ANIMATION = "Armature|Action";
const std::string BUFFALO = MODELS + "/OBJ/WusonOBJ.obj";

// Few frames: every one is drawn by a software rasteriser.
const std::string RUN_FLAGS = " --frames=3 --fixed-dt=0.05 --seed=1";

class ViewerRun : public ::testing::Test {
protected:
    ProgramRun viewer(const std::string& arguments) {
        return Viewer::test::runProgram(QUORVO_BINARY_DIR, "'" QUORVO_VIEWER_BINARY "' " + arguments);
    }

    /// Runs the viewer on `model` with `extra` arguments and an input script of `script` (none
    /// when empty), and reads its screenshot; a failed run or a missing picture fails the test.
    sf::Image picture(const std::string& model, const std::string& extra = "", const std::string& script = "") {
        const std::string name = std::to_string(++runs);
        const std::string shot = (folder / (name + ".png")).string();
        std::string arguments = "'" + model + "'" + RUN_FLAGS + " --screenshot='" + shot + "' " + extra;
        if (!script.empty()) {
            const std::string path = (folder / (name + ".txt")).string();
            std::ofstream(path) << script;
            arguments += " --input-script='" + path + "'";
        }
        const ProgramRun run = viewer(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments << "\n" << run.output;
        EXPECT_FALSE(contains(run.output, "nothing loaded")) << run.output;
        sf::Image image;
        EXPECT_TRUE(image.loadFromFile(shot)) << arguments << "\n" << run.output;
        return image;
    }

    /// The duck from the start, without input, drawn once per test.
    const sf::Image& plainDuck() {
        if (duck.getSize().x == 0) duck = picture(DUCK);
        return duck;
    }

    Engine::test::TempDirectory folder{"viewer_run_"};
    int runs = 0;
    sf::Image duck;
};

TEST_F(ViewerRun, ThreeKindsOfModelLandInTheMiddleOfThePicture) {
    const struct {
        std::string model;
        std::string extra;
    } cases[] = {
        {DUCK, ""},
        {BONES, "'--animation=" + BONES_ANIMATION + "'"},
        {BUFFALO, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const sf::Image image = picture(c.model, c.extra);
        ASSERT_EQ(image.getSize(), sf::Vector2u(1024, 768));
        // The corners show the background, one colour; the middle shows the model.
        const sf::Color background = cornerBackground(image);
        ASSERT_NE(background, sf::Color::Magenta) << "the corners differ: the model is not framed";
        EXPECT_GT(middleDifference(image, background), 0.25);
        EXPECT_LT(coverage(image, background), 0.6) << "the model should not fill the picture";
    }
}

TEST_F(ViewerRun, AMissingModelIsOneLineAndExitCodeOneBeforeAnyWindow) {
    const ProgramRun run = viewer("/nonexistent/duck.dae --frames=1 --screenshot=never.png");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output, "quorvo-viewer: /nonexistent/duck.dae: cannot open the model\n");
}

TEST_F(ViewerRun, NoDisplayIsOneLineAndExitCodeOne) {
    const ProgramRun run = Viewer::test::runProgram(QUORVO_BINARY_DIR, "env DISPLAY= '" QUORVO_VIEWER_BINARY "' '" +
                                                                           DUCK + "' --frames=1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "quorvo-viewer: ")) << run.output;
    EXPECT_TRUE(contains(run.output, "cannot open a window")) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
}

TEST_F(ViewerRun, AModelTheImportCannotReadEndsStartUpWithExitCodeOne) {
    const std::string garbage = (folder / "garbage.fbx").string();
    std::ofstream(garbage, std::ios::binary) << "Kaydara FBX Binary  \x00\x1a\x00 and then nothing of use";
    const std::string shot = (folder / "garbage.png").string();
    const ProgramRun run = viewer("'" + garbage + "' --frames=2 --screenshot='" + shot + "' --timing-summary");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The engine names the reason, the viewer says it once; no frame is drawn.
    EXPECT_TRUE(contains(run.output, "(Mesh) " + garbage + ": ")) << run.output;
    EXPECT_EQ(Viewer::test::linesContaining(run.output, "quorvo-viewer: "), 1u) << run.output;
    EXPECT_TRUE(contains(run.output, "quorvo-viewer: " + garbage + ": no mesh of the model could be loaded\n"));
    // ... as the last line, after the teardown's.
    const std::string last = "quorvo-viewer: " + garbage + ": no mesh of the model could be loaded\n";
    EXPECT_EQ(run.output.rfind(last), run.output.size() - last.size()) << run.output;
    EXPECT_TRUE(contains(run.output, "Timing summary: frames=0")) << run.output;
    EXPECT_FALSE(std::ifstream(shot).good());
}

TEST_F(ViewerRun, AnAnimationTheModelLacksIsNamedWithTheOnesItHas) {
    const ProgramRun run = viewer("'" + BONES + "' --animation=Dance --frames=1");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(contains(run.output, "quorvo-viewer: " + BONES + " has no animation 'Dance' (it has '" +
                                         BONES_ANIMATION + "')\n"))
        << run.output;
}

TEST_F(ViewerRun, UsageErrorsAndHelp) {
    const ProgramRun none = viewer("--frames=1");
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.output, "quorvo-viewer: no model given (quorvo-viewer MODEL [options])\n");
    const ProgramRun help = viewer("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(contains(help.output, "usage: quorvo-viewer MODEL [options]")) << help.output;
}

// A drag turns the duck, the wheel brings it closer.
TEST_F(ViewerRun, TheMouseTurnsAndZooms) {
    const sf::Image& before = plainDuck();
    const sf::Color background = cornerBackground(before);

    const sf::Image turned = picture(DUCK, "", "1 button press Left\n2 move 200 0\n3 button release Left\n");
    EXPECT_GT(middleDifference(turned, background, &before), 0.2) << "the drag did not turn the view";

    const sf::Image closer = picture(DUCK, "", "1 wheel 8\n");
    EXPECT_GT(coverage(closer, background), coverage(before, background) * 1.5) << "the wheel did not zoom in";

    // Moving without the button turns nothing.
    const sf::Image moved = picture(DUCK, "", "2 move 200 0\n");
    EXPECT_LT(middleDifference(moved, background, &before, 4), 0.001);
}

// F5 (and --physics-debug), F7 and F8 change the drawn model itself, not only the overlay's settings line: the middle
// of the picture differs from the duck drawn without them. The physics lines outline the body's
// box; anti-aliasing moves edge pixels. SSAO works at a scale of its own (its radius is in world
// units), so F10 is checked in the settings line only.
TEST_F(ViewerRun, TheRenderKeysChangeThePicture) {
    const sf::Image& before = plainDuck();
    const sf::Color background = cornerBackground(before);
    const struct {
        std::string name;
        std::string extra;
        std::string script;
        double least; // of the middle's pixels
    } cases[] = {
        {"F5: physics lines on", "", "1 press F5\n2 release F5\n", 0.002},
        {"--physics-debug", "--physics-debug", "", 0.002},
        {"F7: no anti-aliasing", "", "1 press F7\n2 release F7\n", 0.0005},
        {"F8: SMAA", "", "1 press F8\n2 release F8\n", 0.0005},
    };
    for (const auto& c : cases) {
        const sf::Image after = picture(DUCK, c.extra, c.script);
        EXPECT_GT(middleDifference(after, background, &before, 4), c.least) << c.name;
    }
    const sf::Image after = picture(DUCK, "", "1 press F10\n2 release F10\n");
    EXPECT_GT(Viewer::test::regionDifference(after, before, sf::IntRect(0, 0, 1024, 48), 40), 0.002) << "F10";
}

// N starts the first animation of a skinned model: the pose (and so the picture) changes.
TEST_F(ViewerRun, NextPlaysTheAnimation) {
    const sf::Image still = picture(BONES);
    const sf::Color background = cornerBackground(still);
    const sf::Image playing = picture(BONES, "", "1 press N\n2 release N\n");
    EXPECT_GT(middleDifference(playing, background, &still), 0.1);
    EXPECT_NE(cornerBackground(playing), sf::Color::Magenta);
}

} // namespace

// The viewer's own studio lights the model from all round (the side away from the lights is no
// longer dark) and leaves the background plain; --environment=none turns it off; a user's six
// images are drawn as the background too; a wrong --environment is a usage error.
TEST_F(ViewerRun, TheEnvironmentLightsTheModel) {
    const sf::Image& lit = plainDuck();
    const sf::Image unlit = picture(DUCK, "--environment=none");
    const sf::Color background = cornerBackground(unlit);
    EXPECT_EQ(cornerBackground(lit), background) << "the studio is not drawn behind the model";
    // The mean brightness of the model's pixels in the middle of the picture.
    auto meanOfModel = [&](const sf::Image& picture) {
        const sf::Vector2u s = picture.getSize();
        double sum = 0.0;
        std::size_t count = 0;
        for (unsigned y = s.y / 3; y < 2 * s.y / 3; ++y)
            for (unsigned x = s.x / 3; x < 2 * s.x / 3; ++x) {
                const sf::Color c = picture.getPixel(x, y);
                if (Viewer::test::channelDistance(c, background) <= 12) continue;
                sum += (c.r + c.g + c.b) / 3.0;
                ++count;
            }
        return count == 0 ? 0.0 : sum / static_cast<double>(count);
    };
    const double withStudio = meanOfModel(lit), without = meanOfModel(unlit);
    EXPECT_GT(without, 20.0);
    EXPECT_GT(withStudio, without * 1.1) << "with the studio " << withStudio << ", without " << without;

    // Six red faces of a user's own: the background turns red.
    std::string faces;
    for (int i = 0; i < 6; ++i) {
        sf::Image face;
        face.create(8, 8, sf::Color(200, 30, 30));
        const std::string file = (folder / ("face" + std::to_string(i) + ".png")).string();
        ASSERT_TRUE(face.saveToFile(file));
        faces += (i == 0 ? "" : ",") + file;
    }
    const sf::Image red = picture(DUCK, "'--environment=" + faces + "'");
    const sf::Color corner = red.getPixel(red.getSize().x - 1, red.getSize().y - 1);
    EXPECT_GT(corner.r, corner.g + 60) << "the user's environment is not the background";

    const ProgramRun wrong = viewer("'" + DUCK + "' --environment=sky.png");
    EXPECT_EQ(wrong.exitCode, 2) << wrong.output;
    EXPECT_TRUE(contains(wrong.output, "'--environment=' takes none, a .dds cube map or six images")) << wrong.output;
}

namespace {

// The viewer's picture with bloom drawn black (a bloom stage of the user's that outputs nothing),
// to find the model's own pixels.
const char* const NO_BLOOM_STAGE = "uniform sampler2D SceneTexture;\nuniform vec4 Data;\nvarying vec2 texcoords;\n"
                                   "void main(){\n    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);\n}\n";

struct ModelMeasures {
    double meanLevel = 0.0;     ///< mean sRGB level of the model's pixels
    double clippedWhite = 0.0;  ///< share of the model's pixels that are white in all channels
    double silhouette = 0.0;    ///< pixels off the background over the model's own pixels
};

// The model's pixels are those of `withoutBloom` off its background (the rows of the overlay
// text left out); the halo is every pixel of `picture` off the background beyond them.
ModelMeasures measure(const sf::Image& picture, const sf::Image& withoutBloom) {
    const sf::Color background = cornerBackground(withoutBloom);
    const sf::Vector2u size = picture.getSize();
    std::size_t model = 0, lit = 0, white = 0;
    double sum = 0.0;
    for (unsigned y = size.y / 8; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x) {
            const sf::Color c = picture.getPixel(x, y);
            if (Viewer::test::channelDistance(c, background) > 6) ++lit;
            if (Viewer::test::channelDistance(withoutBloom.getPixel(x, y), background) <= 6) continue;
            ++model;
            sum += (c.r + c.g + c.b) / 3.0;
            if (c.r >= 254 && c.g >= 254 && c.b >= 254) ++white;
        }
    if (model == 0) return {};
    return {sum / static_cast<double>(model), static_cast<double>(white) / static_cast<double>(model),
            static_cast<double>(lit) / static_cast<double>(model)};
}

} // namespace

// The textured box of glTF's sample models with the viewer's defaults: its texture's colours,
// not white; no pixel clipped and no glow past its edges. The designed colour pipeline (the
// game's) shows the same box white and glowing, which is what the measures would catch.
TEST_F(ViewerRun, TheDefaultColoursShowTheTextureWithoutClippingOrHalo) {
    const std::string box = MODELS + "/glTF2/BoxTextured-glTF/BoxTextured.gltf";
    if (!std::filesystem::exists(box)) GTEST_SKIP() << box << " missing: install assimp-testmodels";
    const std::filesystem::path stages = folder / "no-bloom";
    std::filesystem::create_directories(stages);
    std::ofstream(stages / "bloom.frag") << NO_BLOOM_STAGE;
    const std::string noBloom = "--shader-dir='" + stages.string() + "'";

    const sf::Image plain = picture(box, noBloom);
    const ModelMeasures neutral = measure(picture(box), plain);
    EXPECT_GT(neutral.meanLevel, 60.0);
    EXPECT_LT(neutral.meanLevel, 130.0);
    EXPECT_LE(neutral.clippedWhite, 0.01);
    EXPECT_LE(neutral.silhouette, 1.01) << "a glow around the box";

    const ModelMeasures designed =
        measure(picture(box, "--tone-mapping=designed"), picture(box, "--tone-mapping=designed " + noBloom));
    EXPECT_GT(designed.meanLevel, neutral.meanLevel + 40.0);
    EXPECT_GT(designed.clippedWhite, 0.05);
    EXPECT_GT(designed.silhouette, 1.04);

    // One stop up is brighter; --background=environment draws the studio behind the box.
    const sf::Image brighter = picture(box, "--exposure=1 " + noBloom);
    EXPECT_GT(measure(brighter, plain).meanLevel, neutral.meanLevel * 1.3);
    const sf::Image studio = picture(box, "--background=environment");
    const sf::Color corner = studio.getPixel(studio.getSize().x - 1, studio.getSize().y - 1);
    EXPECT_GT(Viewer::test::channelDistance(corner, cornerBackground(plain)), 20);
}
