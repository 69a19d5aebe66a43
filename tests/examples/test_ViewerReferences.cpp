// Textured models of Debian's assimp-testmodels package (nobody here made them) as the viewer
// shows them, with their own materials and the studio's light, compared with committed pictures
// at a small size. Rewrite the pictures after an intended change of the picture with
//   QUORVO_UPDATE_REFERENCES=1 build/tests/examples/test_viewer_references
#include "ProgramRun.h"

#include "support/ImageComparison.h"
#include "support/TempDirectory.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string MODELS = QUORVO_ASSIMP_MODELS;
const std::string REFERENCES = QUORVO_SOURCE_DIR "/tests/examples/reference/";

/// Each channel within 6 of 255 on 99% of the pixels: llvmpipe is repeatable, but bloom and
/// anti-aliasing round differently on other builds of Mesa.
constexpr int TOLERANCE = 6;
constexpr double MATCHING = 0.99;

struct Case {
    const char* model;
    const char* picture;
};
const Case kCases[] = {
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", "viewer_box_textured.png"},
    {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "viewer_2cylinder_engine.png"},
    {"OBJ/spider.obj", "viewer_spider_obj.png"},
    {"Collada/duck.dae", "viewer_duck_dae.png"},
};

} // namespace

TEST(ViewerReferences, TexturedModelsMatchTheirPictures) {
    Engine::test::TempDirectory folder("viewer_references_");
    const bool update = std::getenv("QUORVO_UPDATE_REFERENCES") != nullptr;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.model);
        const std::string model = MODELS + "/" + c.model;
        if (!std::filesystem::exists(model)) GTEST_SKIP() << model << " missing: install assimp-testmodels";
        const std::string shot = (folder.path() / c.picture).string();
        const Viewer::test::ProgramRun run = Viewer::test::runProgram(
            QUORVO_BINARY_DIR, "'" QUORVO_VIEWER_BINARY "' '" + model +
                                   "' --frames=3 --fixed-dt=0.05 --seed=1 --window-size=240x180 --screenshot='" + shot + "'");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("its slot stays empty"), std::string::npos) << "a texture was not used:\n" << run.output;
        sf::Image picture;
        ASSERT_TRUE(picture.loadFromFile(shot)) << run.output;
        const std::string reference = REFERENCES + c.picture;
        if (update) {
            ASSERT_TRUE(picture.saveToFile(reference));
            continue;
        }
        sf::Image expected;
        ASSERT_TRUE(expected.loadFromFile(reference)) << reference;
        ASSERT_EQ(expected.getSize(), picture.getSize());
        const Engine::test::ImageComparison result = Engine::test::compareImages(picture, expected, TOLERANCE);
        if (result.matchingFraction < MATCHING) {
            const std::string out = std::string(QUORVO_BINARY_DIR "/") + c.picture;
            picture.saveToFile(out);
            result.difference.saveToFile(out + ".difference.png");
            ADD_FAILURE() << "matches " << result.matchingFraction << " of " << reference << "; wrote " << out;
        }
    }
    if (update) GTEST_SKIP() << "rewrote the pictures in " << REFERENCES;
}
