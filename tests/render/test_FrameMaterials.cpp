// Materials in whole frames on llvmpipe: what a material's texture slots do to the picture,
// read back from the finished image and the geometry buffer.

#include "FrameFixture.h"

#include "resources/Material.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

namespace {

using Engine::epriv::BuiltinMesh;

constexpr float COLOR_TOLERANCE = 2.0f / 255.0f; // one rounding step either way, and one of dither

class FrameMaterials : public Engine::test::FrameTest {
protected:
    /// A texture of one colour, registered with the resource manager.
    Engine::Texture* registeredTexture(const std::string& name, const sf::Color& color) {
        sf::Image image;
        image.create(4, 4, color);
        auto* texture = new Engine::Texture(image, name, GL_TEXTURE_2D, false, GL_RGBA8);
        resources->addTexture(texture);
        return texture;
    }
};

TEST_F(FrameMaterials, MirrorMaterialLeavesThePlainModelBesideItDrawn) {
    // A plain red cube on the left, a cube with reflection and refraction maps on the right. The
    // mirror's cube samplers must not land on the units of the 2D maps: GL would then refuse
    // every draw of the geometry program, from the mirror's first bind on.
    scene->setBackgroundColor(0.0f, 0.0f, 0.0f);
    renderer().lightingEnabled = false;
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), {-2.0f, 0.0f, 0.0f}, flatMaterial("PlainRed", sf::Color::Red));
    const Engine::Handle mirror = flatMaterial("Mirror", sf::Color::Green);
    auto* material = resources->get<Engine::Material>(mirror);
    ASSERT_NE(material, nullptr);
    material->addMaterialComponent(registeredTexture("MirrorReflection", sf::Color::White),
                                   Engine::MaterialComponentType::Reflection);
    material->addMaterialComponent(registeredTexture("MirrorRefraction", sf::Color::White),
                                   Engine::MaterialComponentType::Refraction);
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), {2.0f, 0.0f, 0.0f}, mirror);
    placeCamera({0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f});

    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        renderFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const glm::uvec2 left = project({-2.0f, 0.0f, 1.0f});
        const glm::vec4 red = pixel(target->pixels(), left.x, left.y);
        EXPECT_NEAR(red.r, 1.0f, COLOR_TOLERANCE);
        EXPECT_NEAR(red.g, 0.0f, COLOR_TOLERANCE);
    }
    renderer().lightingEnabled = true;
}

TEST_F(FrameMaterials, MissingOrUnreadableNormalMapLeavesTheNormalsAlone) {
    // A wall facing the camera, with a normal map that cannot be used: its material has no such
    // picture, so the normal target holds the face's own normal, +z, octahedrally (0, 0), as it
    // does for the wall without a normal map beside it.
    const std::string unreadable = tempDir() + "/unreadable_normal.png";
    {
        std::ofstream out(unreadable, std::ios::binary);
        out << "not a picture";
    }
    sf::Image white;
    white.create(4, 4, sf::Color::White);
    const std::string diffuse = tempDir() + "/normal_wall_diffuse.png";
    ASSERT_TRUE(white.saveToFile(diffuse));
    struct Case {
        const char* name;
        std::string normalFile;
    };
    const std::array<Case, 2> cases = {{{"MissingNormalWall", tempDir() + "/does_not_exist_normal.png"},
                                        {"UnreadableNormalWall", unreadable}}};
    placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.clear();
        Engine::test::CaptureStdout quiet;
        const Engine::Handle material = resources->addMaterial(c.name, diffuse, c.normalFile);
        // The wall on the left has the unusable map, the one on the right none.
        EntityWrapper& broken = addModel(renderer().builtinMesh(BuiltinMesh::Cube), {-5.0f, 0.0f, -10.0f}, material);
        broken.getComponent<ComponentBody>()->setScale(4.5f, 10.0f, 10.0f);
        EntityWrapper& plain = addModel(renderer().builtinMesh(BuiltinMesh::Cube), {5.0f, 0.0f, -10.0f},
                                        flatMaterial(std::string(c.name) + "Plain"));
        plain.getComponent<ComponentBody>()->setScale(4.5f, 10.0f, 10.0f);
        renderFrame();
        for (const float x : {-5.0f, 5.0f}) {
            SCOPED_TRACE(x);
            const glm::uvec2 p = project({x, 0.0f, 0.0f});
            const Engine::test::Texel normal = readTarget(Engine::epriv::GBufferType::Normal, p.x, p.y);
            EXPECT_NEAR(normal.r, 0.0f, 0.01f);
            EXPECT_NEAR(normal.g, 0.0f, 0.01f);
        }
    }
}

TEST_F(FrameMaterials, ModelWithoutAMeshDrawsNothingAndSaysSoOnce) {
    // A missing model file gives a null mesh handle; the game still builds its object on it.
    scene->setBackgroundColor(0.0f, 0.0f, 0.0f);
    renderer().lightingEnabled = false;
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), {-2.0f, 0.0f, 0.0f}, flatMaterial("BesideRed", sf::Color::Red));
    const Engine::Handle material = flatMaterial("NoMeshGreen", sf::Color::Green);
    Engine::test::CaptureStdout out;
    auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(*scene));
    object->addComponent<ComponentBody>()->setPosition(2.0f, 0.0f, 0.0f);
    object->addComponent<ComponentModel>(Engine::Handle(), material);
    placeCamera({0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f});
    renderFrame();
    renderFrame();
    renderer().lightingEnabled = true;
    const std::string text = out.text();
    const std::string line = "has no mesh; it draws nothing.";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << "once: " << text;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto image = target->pixels();
    const glm::uvec2 left = project({-2.0f, 0.0f, 1.0f});
    const glm::uvec2 right = project({2.0f, 0.0f, 1.0f});
    EXPECT_NEAR(pixel(image, left.x, left.y).r, 1.0f, COLOR_TOLERANCE);
    EXPECT_NEAR(pixel(image, right.x, right.y).g, 0.0f, COLOR_TOLERANCE) << "nothing is drawn where it stands";
}

} // namespace
