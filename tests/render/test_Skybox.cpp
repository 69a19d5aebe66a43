// Skyboxes on llvmpipe: the environment drawn behind the scene, its irradiance and prefiltered
// maps made at construction, and the ambient light they give through the image-based pass.

#include "FrameFixture.h"

#include "render/Skybox.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using Engine::epriv::BuiltinMesh;
using Engine::epriv::GBufferType;

class SkyboxTest : public Engine::test::FrameTest {
protected:
    /// Six faces of one colour, written as PNG files.
    std::array<std::string, 6> constantFaces(const std::string& name, const sf::Color& color) {
        std::array<std::string, 6> files;
        for (std::size_t i = 0; i < files.size(); ++i) {
            sf::Image face;
            face.create(16, 16, color);
            files[i] = tempDir() + "/" + name + std::to_string(i) + ".png";
            face.saveToFile(files[i]);
        }
        return files;
    }

    static glm::vec3 cubeTexel(GLuint cubeMap, GLenum face, unsigned size, unsigned x, unsigned y) {
        std::vector<float> texels(static_cast<std::size_t>(size) * size * 3);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(face, 0, GL_RGB, GL_FLOAT, texels.data());
        manager->glState().invalidate();
        const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 3;
        return {texels[i], texels[i + 1], texels[i + 2]};
    }

    /// The light target at `world` holds the sky's colour raised to 1 / gamma, within
    /// `relative` of each channel.
    void expectSkyLightAt(const glm::vec3& world, float relative) const {
        const glm::uvec2 p = project(world);
        const Engine::test::Texel t = readTarget(GBufferType::Lighting, p.x, p.y);
        const float got[3] = {t.r, t.g, t.b};
        for (int c = 0; c < 3; ++c) {
            const float expected = std::pow(SKY[c], 1.0f / 2.2f);
            EXPECT_NEAR(got[c], expected, relative * expected) << "channel " << c;
        }
    }

    static constexpr glm::vec3 SKY{0.6f, 0.3f, 0.15f};
    static sf::Color skyColor() { return sf::Color(153, 77, 38); } // SKY in 8 bits
};

TEST_F(SkyboxTest, ConstantSkyGivesThatIrradianceEverywhere) {
    Engine::test::CaptureStdout quiet;
    Engine::Skybox sky(constantFaces("constant", skyColor()));
    ASSERT_NE(sky.environmentMap(), 0u);
    ASSERT_NE(sky.irradianceMap(), 0u);
    ASSERT_NE(sky.prefilterMap(), 0u);
    // The cosine-weighted mean of a constant is the constant: 1 % for the quadrature.
    for (GLenum face = 0; face < 6; ++face)
        for (const auto& [x, y] : std::array<std::pair<unsigned, unsigned>, 3>{{{0, 0}, {16, 16}, {31, 5}}}) {
            const glm::vec3 e = cubeTexel(sky.irradianceMap(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                                          Engine::Skybox::IRRADIANCE_SIZE, x, y);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(e[c], SKY[c], 0.01f * SKY[c] + 2e-3f) << "face " << face;
        }
    const glm::vec3 p = cubeTexel(sky.prefilterMap(), GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, Engine::Skybox::PREFILTER_SIZE, 64, 64);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], SKY[c], 0.01f * SKY[c] + 2e-3f);
}

TEST_F(SkyboxTest, SkyboxLightsAWhiteModelWithItsColourAndNoSkyboxGivesNoAmbient) {
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), {0.0f, 0.0f, 0.0f}, flatMaterial("White"));
    placeCamera({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f});
    renderFrame();
    EXPECT_EQ(lightAt({0.0f, 0.0f, 1.0f}), 0.0f); // no light and no sky

    {
        Engine::test::CaptureStdout quiet;
        scene->setSkybox(std::make_unique<Engine::Skybox>(constantFaces("ambient", skyColor())));
    }
    renderFrame();
    // Facing the camera the white face takes the irradiance (times kD of about 0.96) plus a
    // specular share of about 0.04 of the same colour, raised to 1 / gamma: 4 %.
    expectSkyLightAt({0.0f, 0.0f, 1.0f}, 0.04f);

    // Behind the sphere the sky itself is drawn.
    const glm::vec4 corner = pixel(target->pixels(), 2, 2);
    EXPECT_NEAR(corner.r, SKY.r, 3.0f / 255.0f);
    EXPECT_NEAR(corner.b, SKY.b, 3.0f / 255.0f);
    scene->setSkybox(nullptr);
}

// At roughness 0 the prefiltered map is the sky itself. Each face holds four quadrants of their
// own colour, so that a texel well inside a quadrant must come out as that quadrant's colour, in
// the same place on the same face.
TEST_F(SkyboxTest, TheSmoothestLevelOfThePrefilteredMapIsTheSky) {
    std::array<sf::Image, 6> faces;
    for (unsigned f = 0; f < 6; ++f) {
        faces[f].create(16, 16);
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 0; x < 16; ++x) {
                const unsigned quadrant = (y / 8) * 2 + x / 8;
                faces[f].setPixel(x, y, sf::Color(static_cast<sf::Uint8>(40 * f + 20), static_cast<sf::Uint8>(60 * quadrant + 10),
                                                  static_cast<sf::Uint8>(200 - 30 * f)));
            }
    }
    Engine::test::CaptureStdout quiet;
    Engine::Skybox sky(faces, "Quadrants");
    ASSERT_NE(sky.prefilterMap(), 0u);
    for (GLenum face = 0; face < 6; ++face)
        for (const auto& [x, y] : std::array<std::pair<unsigned, unsigned>, 4>{{{4, 4}, {12, 4}, {4, 12}, {12, 12}}}) {
            const glm::vec3 sky8 = cubeTexel(sky.environmentMap(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 16, x, y);
            const glm::vec3 smooth = cubeTexel(sky.prefilterMap(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                                               Engine::Skybox::PREFILTER_SIZE, x * 8, y * 8);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(smooth[c], sky8[c], 0.005f * sky8[c] + 2e-3f) << "face " << face << " texel " << x << ", " << y;
        }
}

// A smooth metal takes all of its ambient light from the specular half, the prefiltered sky
// times the BRDF table's scale and bias: with the table left empty it would stay black.
TEST_F(SkyboxTest, TheFirstFrameWithASkyRendersTheBRDFTableAndAMetalReflectsTheSky) {
    const Engine::Handle metal = flatMaterial("Metal");
    Engine::Material* material = resources->get<Engine::Material>(metal);
    ASSERT_NE(material, nullptr);
    material->setMetalness(1.0f);
    material->setSmoothness(0.9f);
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), {0.0f, 0.0f, 0.0f}, metal);
    placeCamera({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f});

    // Only a fresh renderer can show that a frame without a sky leaves the table unmade (a test
    // run before this one in the same process may have made it).
    const bool madeBefore = renderer().brdfLookupTableGenerated();
    renderFrame();
    if (!madeBefore) {
        EXPECT_FALSE(renderer().brdfLookupTableGenerated());
    }

    {
        Engine::test::CaptureStdout quiet;
        scene->setSkybox(std::make_unique<Engine::Skybox>(constantFaces("metal", skyColor())));
    }
    renderFrame();
    EXPECT_TRUE(renderer().brdfLookupTableGenerated());
    // Facing the camera (NdotV = 1) a white metal of roughness 0.1 has scale + bias of about 1:
    // the sky's colour raised to 1 / gamma, within 10 %.
    expectSkyLightAt({0.0f, 0.0f, 1.0f}, 0.1f);
    scene->setSkybox(nullptr);
}

TEST_F(SkyboxTest, UnreadableFacesGiveOneLineAndASkyOfTheBackground) {
    auto faces = constantFaces("broken", skyColor());
    faces[3] = tempDir() + "/missing.png";
    Engine::test::CaptureStdout out;
    Engine::Skybox sky(faces);
    EXPECT_EQ(sky.environmentMap(), 0u);
    EXPECT_EQ(sky.irradianceMap(), 0u);
    EXPECT_NE(out.text().find("missing.png"), std::string::npos) << out.text();
}

} // namespace

