// The frame on llvmpipe: geometry pass, sky, render stages, stencil and lighting passes, tone
// mapping and the final image, read back from the geometry buffer and the finished picture.
//
// The scenes are small: a large cube whose front face is a wall at z = 0 facing the camera,
// lit by one light at a time. Light values are read from the `Lighting` target (RGB16F);
// colours from the finished RGBA8 image.

#include "BRDFReference.h"
#include "FrameFixture.h"

#include "render/ShaderP.h"
#include "render/lights/DirectionalLight.h"
#include "render/lights/PointLight.h"
#include "render/lights/RodLight.h"
#include "render/lights/SpotLight.h"
#include "resources/Material.h"
#include "core/ThreadManager.h"
#include "render/lights/LightType.h"
#include "resources/Mesh.h"
#include "resources/Texture.h"
#include "ecs/MeshInstance.h"
#include "resources/VertexData.h"

#include <glm/gtc/quaternion.hpp>
#include "support/CaptureStdout.h"
#include "support/ImageComparison.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using Engine::epriv::BuiltinMesh;
using Engine::epriv::GBufferType;
using Engine::test::Texel;

constexpr float COLOR_TOLERANCE = 2.0f / 255.0f; // one rounding step either way, and one of dither

class Frame : public Engine::test::FrameTest {
protected:
    /// A wall: the front face of a cube of half-size 10 centred at (offset) + (0, 0, -10), so the
    /// face lies at z = offset.z, facing +z, seen by a camera 15 in front of it.
    void buildWall(const glm::vec3& offset = glm::vec3(0.0f)) {
        EntityWrapper& wall = addModel(renderer().builtinMesh(BuiltinMesh::Cube), offset + glm::vec3(0.0f, 0.0f, -10.0f),
                                       flatMaterial("Wall"));
        wall.getComponent<ComponentBody>()->setScale(10.0f, 10.0f, 10.0f);
        placeCamera(offset + glm::vec3(0.0f, 0.0f, 15.0f), offset);
    }

    /// LightDataC of the light program, as the last light left it.
    static glm::vec4 lightDataC() {
        Engine::ShaderP* light = renderer().lightProgram();
        glm::vec4 value(0.0f);
        glGetUniformfv(light->program(), light->uniformLocation("LightDataC"), &value.x);
        return value;
    }
    static void setLightDataC(const glm::vec4& value) {
        Engine::ShaderP* light = renderer().lightProgram();
        light->bind();
        glUniform4f(light->uniformLocation("LightDataC"), value.x, value.y, value.z, value.w);
    }
};

TEST_F(Frame, EmptySceneShowsTheBackgroundAsUnlitPixels) {
    scene->setBackgroundColor(0.2f, 0.3f, 0.4f);
    renderFrame();
    const auto image = target->pixels();
    for (const glm::uvec2& p : {glm::uvec2(0, 0), glm::uvec2(WIDTH / 2, HEIGHT / 2), glm::uvec2(WIDTH - 1, HEIGHT - 1)}) {
        const glm::vec4 c = pixel(image, p.x, p.y);
        EXPECT_NEAR(c.r, 0.2f, COLOR_TOLERANCE);
        EXPECT_NEAR(c.g, 0.3f, COLOR_TOLERANCE);
        EXPECT_NEAR(c.b, 0.4f, COLOR_TOLERANCE);
    }
    // The sky writes the unlit mark (1, 1) into the normal target.
    const Texel n = readTarget(GBufferType::Normal, WIDTH / 2, HEIGHT / 2);
    EXPECT_FLOAT_EQ(n.r, 1.0f);
    EXPECT_FLOAT_EQ(n.g, 1.0f);
}

TEST_F(Frame, ModelWritesItsEncodingsAndIsLitMoreNearTheLight) {
    buildWall();
    PointLight light(-5.0f, 0.0f, 2.0f, *scene);
    light.setAttenuation(Engine::LIGHT_ATTENUATION_PRESETS[2]);
    light.cullingRadius = light.calculateLightRadius();
    renderFrame();

    const glm::uvec2 centre = project({0.0f, 0.0f, 0.0f});
    const Texel diffuse = readTarget(GBufferType::Diffuse, centre.x, centre.y);
    EXPECT_NEAR(diffuse.r, 1.0f, COLOR_TOLERANCE); // the white texture
    // The normal target holds the octahedral encoding of +z, (0, 0), and a lit (not 1, 1) mark.
    const Texel normal = readTarget(GBufferType::Normal, centre.x, centre.y);
    EXPECT_NEAR(normal.r, 0.0f, 0.01f);
    EXPECT_NEAR(normal.g, 0.0f, 0.01f);

    const float near = lightAt({-5.0f, 0.0f, 0.0f});
    const float middle = lightAt({0.0f, 0.0f, 0.0f});
    const float far = lightAt({5.0f, 0.0f, 0.0f});
    EXPECT_GT(near, 0.05f);
    EXPECT_GT(near, middle * 1.5f);
    EXPECT_GT(middle, far);
}

TEST_F(Frame, LightsOutsideTheFrustumOrTooFarAwayAddNothingAndSetNothing) {
    // The light volumes' uniforms are what this test watches.
    renderer().lightShading = Engine::epriv::LightShading::Volumes;
    buildWall();
    struct Case {
        const char* what;
        glm::vec3 position;
        float radius;
    };
    // Behind the camera by more than twice the radius; and in view but 1100 radii away.
    for (const Case& c : {Case{"behind the camera", {0.0f, 0.0f, 40.0f}, 5.0f},
                          Case{"beyond 1100 radii", {0.0f, 0.0f, -1200.0f}, 1.0f}}) {
        SCOPED_TRACE(c.what);
        PointLight light(c.position.x, c.position.y, c.position.z, *scene);
        light.cullingRadius = c.radius;
        setLightDataC(glm::vec4(7.0f));
        renderFrame();
        EXPECT_EQ(lightAt({0.0f, 0.0f, 0.0f}), 0.0f);
        EXPECT_EQ(lightDataC(), glm::vec4(7.0f));
    }
    // The same light in view does set its uniforms: the check above can see them.
    PointLight visible(0.0f, 0.0f, 3.0f, *scene);
    renderFrame();
    EXPECT_NE(lightDataC(), glm::vec4(7.0f));
    EXPECT_GT(lightAt({0.0f, 0.0f, 0.0f}), 0.0f);
}

TEST_F(Frame, LightProgramWithFixedModelsShadesAsTheGeneralOne) {
    buildWall();
    PointLight light(2.0f, 1.0f, 4.0f, *scene);
    const std::array<glm::vec3, 3> points{glm::vec3(0.0f), glm::vec3(3.0f, 2.0f, 0.0f), glm::vec3(-5.0f, -4.0f, 0.0f)};
    auto lightValues = [&] {
        renderFrame();
        std::array<float, 3> values{};
        for (std::size_t i = 0; i < points.size(); ++i) values[i] = lightAt(points[i]);
        return values;
    };
    Engine::ShaderP* general = renderer().program(Engine::epriv::RendererProgram::DeferredLight);
    const auto shareModels = [] {
        for (const glm::vec4& m : Engine::Material::materialList)
            if (m.a != Engine::Material::materialList.front().a || m.b != Engine::Material::materialList.front().b)
                return false;
        return true;
    };
    if (!shareModels()) GTEST_SKIP() << "an earlier test left materials with other models";
    ASSERT_NE(renderer().lightProgram(), general);
    const std::array<float, 3> fixed = lightValues();

    // One material with other models sends the pass back to the general program.
    const Engine::Handle other = flatMaterial("OtherModels");
    resources->get<Engine::Material>(other)->setSpecularModel(1);
    ASSERT_EQ(renderer().lightProgram(), general);
    const std::array<float, 3> reference = lightValues();
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(reference[i], 0.0f);
        EXPECT_NEAR(fixed[i], reference[i], 1e-3f * reference[i]);
    }
    resources->get<Engine::Material>(other)->setSpecularModel(3);
}

TEST_F(Frame, CameraInsideTheLightSphereStillLightsWhatIsBehind) {
    buildWall();
    PointLight light(0.0f, 0.0f, 14.0f, *scene); // 1 from the camera; radius about 22
    ASSERT_LT(1.0f, light.cullingRadius);
    renderFrame();
    EXPECT_GT(lightAt({0.0f, 0.0f, 0.0f}), 0.01f);
    EXPECT_GT(lightAt({6.0f, 4.0f, 0.0f}), 0.01f);
}

TEST_F(Frame, EachLightKindLightsWhereItsPackingSays) {
    buildWall();
    {
        SCOPED_TRACE("sun in front of the wall, then behind it");
        SunLight sun(0.0f, 0.0f, 10.0f, *scene);
        renderFrame();
        EXPECT_GT(lightAt({0.0f, 0.0f, 0.0f}), 0.05f);
        sun.getComponent<ComponentBody>()->setPosition(0.0f, 0.0f, -50.0f);
        renderFrame();
        EXPECT_NEAR(lightAt({0.0f, 0.0f, 0.0f}), 0.0f, 1e-4f);
    }
    {
        SCOPED_TRACE("directional along its forward: onto the wall, then away from it");
        DirectionalLight directional(0.0f, 0.0f, 10.0f, *scene); // forward is -z, into the wall
        renderFrame();
        EXPECT_GT(lightAt({0.0f, 0.0f, 0.0f}), 0.05f);
        directional.getComponent<ComponentBody>()->setRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
        renderFrame();
        EXPECT_NEAR(lightAt({0.0f, 0.0f, 0.0f}), 0.0f, 1e-4f);
    }
    {
        SCOPED_TRACE("spot: inside its cone only");
        SpotLight spot(0.0f, 0.0f, 5.0f, *scene, 10.0f, 15.0f); // cone radius on the wall about 1.3
        renderFrame();
        EXPECT_GT(lightAt({0.0f, 0.0f, 0.0f}), 0.05f);
        EXPECT_EQ(lightAt({3.0f, 0.0f, 0.0f}), 0.0f);
        EXPECT_EQ(lightAt({0.0f, -3.0f, 0.0f}), 0.0f);
    }
    {
        SCOPED_TRACE("rod: along its segment");
        RodLight rod(0.0f, 0.0f, 0.5f, 8.0f, *scene);
        rod.getComponent<ComponentBody>()->setRotation(glm::angleAxis(-glm::half_pi<float>(), glm::vec3(0, 1, 0)));
        rod.cullingRadius = rod.calculateLightRadius();
        rod.specularIntensity = 0.0f; // the highlight would follow the view, not the segment
        renderFrame();

        const float centre = lightAt({0.0f, 0.0f, 0.0f});

        const float alongEnd = lightAt({3.5f, 0.0f, 0.0f});
        const float aside = lightAt({0.0f, 3.5f, 0.0f});
        EXPECT_GT(centre, 0.05f);
        EXPECT_NEAR(alongEnd, centre, centre * 0.2f);
        EXPECT_LT(aside, centre * 0.5f);
    }
}

TEST_F(Frame, InactiveLightsAndUnknownKindsAddNothing) {
    buildWall();
    PointLight point(0.0f, 0.0f, 3.0f, *scene);
    point.active = false;
    SunLight sun(0.0f, 0.0f, 10.0f, *scene);
    sun.active = false;
    SunLight unknown(0.0f, 0.0f, 10.0f, *scene);
    unknown.type = static_cast<Engine::LightType>(5);
    renderFrame();
    EXPECT_EQ(lightAt({0.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_EQ(lightAt({4.0f, 2.0f, 0.0f}), 0.0f);
}

TEST_F(Frame, LightsLandWhereTheirBodiesAreFarFromTheOrigin) {
    // The same scene at the origin and 10^5 units away: a world-space mix-up moves the light.
    std::array<std::array<float, 3>, 2> samples{};
    for (int run = 0; run < 2; ++run) {
        const glm::vec3 offset = run == 0 ? glm::vec3(0.0f) : glm::vec3(1.0e5f, 0.0f, 1.0e5f);
        buildWall(offset);
        const glm::vec3 at = offset + glm::vec3(-5.0f, 0.0f, 2.0f);
        PointLight light(at.x, at.y, at.z, *scene);
        renderFrame();
        samples[run] = {lightAt(offset + glm::vec3(-5.0f, 0.0f, 0.0f)), lightAt(offset),
                        lightAt(offset + glm::vec3(5.0f, 0.0f, 0.0f))};
        objects.clear();
        scene->pointLights().clear();
    }
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(samples[1][i], samples[0][i], 0.02f * samples[0][0]) << i;
    EXPECT_GT(samples[1][0], samples[1][2] * 1.5f);
}

TEST_F(Frame, LightingDisabledShowsTheDiffuseColour) {
    buildWall();
    PointLight light(0.0f, 0.0f, 3.0f, *scene);
    renderer().lightingEnabled = false;
    renderFrame();
    renderer().lightingEnabled = true;
    const glm::uvec2 centre = project({0.0f, 0.0f, 0.0f});
    const glm::vec4 c = pixel(target->pixels(), centre.x, centre.y);
    EXPECT_NEAR(c.r, 1.0f, COLOR_TOLERANCE);
    EXPECT_NEAR(c.g, 1.0f, COLOR_TOLERANCE);
}

TEST_F(Frame, ForwardStagesDrawAfterLightingIntoTheDiffuseColour) {
    scene->setBackgroundColor(0.0f, 0.0f, 0.0f);
    // No light at all: a geometry-pass model stays black, a forward one shows its colour.
    EntityWrapper& lit = addModel(renderer().builtinMesh(BuiltinMesh::Cube), {-2.0f, 0.0f, 0.0f},
                                  flatMaterial("Red", sf::Color::Red));
    EntityWrapper& forward = addModel(renderer().builtinMesh(BuiltinMesh::Cube), {2.0f, 0.0f, 0.0f},
                                      flatMaterial("Green", sf::Color::Green));
    forward.getComponent<ComponentModel>()->setRenderStage(0, 2);
    placeCamera({0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f});
    renderFrame();
    (void)lit;
    const auto image = target->pixels();
    const glm::uvec2 left = project({-2.0f, 0.0f, 1.0f});
    const glm::uvec2 right = project({2.0f, 0.0f, 1.0f});
    EXPECT_LT(pixel(image, left.x, left.y).r, COLOR_TOLERANCE);
    const glm::vec4 green = pixel(image, right.x, right.y);
    EXPECT_NEAR(green.g, 1.0f, COLOR_TOLERANCE);
    EXPECT_NEAR(green.r, 0.0f, COLOR_TOLERANCE);
}

TEST_F(Frame, CulledInstanceIsSkippedWhileItsMeshIsStillBound) {
    Engine::Mesh mesh("CountedCube", 1.0f, 1.0f);
    int meshBinds = 0, meshUnbinds = 0, instanceBinds = 0;
    mesh.setCustomBindFunctor([&] {
        ++meshBinds;
        mesh.getVertexData()->bind();
    });
    mesh.setCustomUnbindFunctor([&] { ++meshUnbinds; });
    EntityWrapper& object = addModel(&mesh, {0.0f, 0.0f, 0.0f}, flatMaterial("Counted"));
    Engine::MeshInstance* instance = object.getComponent<ComponentModel>()->getMeshInstance(0);
    instance->setCustomBindFunctor([&] { ++instanceBinds; });
    instance->visible = false;
    placeCamera({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
    renderFrame();
    EXPECT_EQ(meshBinds, 1);
    EXPECT_EQ(meshUnbinds, 1);
    EXPECT_EQ(instanceBinds, 0);
    instance->visible = true;
    renderFrame();
    EXPECT_EQ(instanceBinds, 1);
    objects.clear(); // the model goes before its mesh
}

TEST_F(Frame, SortingDrawsTheNearerInstanceFirst) {
    // Two instances in stage 1, at 10 and 5 from the camera, radius 1: d = | |P - C| - r |.
    Engine::Mesh* cube = renderer().builtinMesh(BuiltinMesh::Cube);
    const Engine::Handle material = flatMaterial("Sorted");
    EntityWrapper& far = addModel(cube, {0.0f, 0.0f, -10.0f}, material);
    EntityWrapper& near = addModel(cube, {0.0f, 0.0f, -5.0f}, material);
    std::vector<const Engine::MeshInstance*> order;
    for (EntityWrapper* e : {&far, &near}) {
        e->getComponent<ComponentModel>()->setRenderStage(0, 1);
        Engine::MeshInstance* instance = e->getComponent<ComponentModel>()->getMeshInstance(0);
        instance->setCustomBindFunctor([&order, instance] { order.push_back(instance); });
    }
    placeCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    renderFrame();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], near.getComponent<ComponentModel>()->getMeshInstance(0));
    EXPECT_EQ(order[1], far.getComponent<ComponentModel>()->getMeshInstance(0));
}

} // namespace

namespace {

TEST_F(Frame, BRDFLookupTableHoldsTheSplitSumIntegral) {
    // The table set-up rendered: 512 x 512 texels of (NdotV, roughness) at texel centres, 256
    // samples each. RG16F keeps about three decimal digits: tolerance 2e-3 plus 0.5 %.
    Engine::Texture* lut = renderer().brdfLookupTexture();
    ASSERT_NE(lut, nullptr);
    constexpr int SIZE = 512;
    std::vector<float> texels(SIZE * SIZE * 2);
    glBindTexture(GL_TEXTURE_2D, lut->address());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_FLOAT, texels.data());
    manager->glState().invalidate();
    for (const auto& [x, y] : std::array<std::pair<int, int>, 6>{{{511, 0}, {256, 256}, {40, 100}, {480, 470}, {5, 500}, {300, 30}}}) {
        const auto expected = Engine::test::brdf::integrate((x + 0.5) / SIZE, (y + 0.5) / SIZE, 256);
        const std::size_t i = (static_cast<std::size_t>(y) * SIZE + static_cast<std::size_t>(x)) * 2;
        EXPECT_NEAR(texels[i], expected[0], 2e-3 + 0.005 * expected[0]) << "texel " << x << ", " << y;
        EXPECT_NEAR(texels[i + 1], expected[1], 2e-3 + 0.005 * expected[1]) << "texel " << x << ", " << y;
    }
}

} // namespace

namespace {

// The ship with its "Dreadnaught" material and one point light over the background, compared
// with the committed picture. Rewrite the picture after an intended change of the frame with
//   QUORVO_UPDATE_REFERENCES=1 build/tests/render/test_Frame --gtest_filter=*Reference*
TEST_F(Frame, ShipMatchesItsReferencePicture) {
    const std::string data = QUORVO_BINARY_DIR "/data/";
    const std::string reference = QUORVO_SOURCE_DIR "/tests/render/reference/frame_ship.png";
    Engine::epriv::ThreadManager threads(1);
    std::vector<Engine::Handle> meshes;
    {
        Engine::test::CaptureStdout quiet;
        meshes = resources->loadMesh(data + "Models/dreadnaught.objcc");
        threads.waitForAll();
    }
    if (meshes.empty()) GTEST_SKIP() << "no baked ship in " << data << ": build the quorvo_data target";
    const Engine::Handle material =
        resources->addMaterial("Dreadnaught", data + "Textures/dreadnaught.dds", data + "Textures/dreadnaught_Normal.dds",
                               data + "Textures/dreadnaught_Glow.dds");
    addModel(resources->get<Engine::Mesh>(meshes[0]), {0.0f, 0.0f, 0.0f}, material);
    scene->setBackgroundColor(0.05f, 0.07f, 0.12f);
    PointLight light(1.5f, 2.0f, 2.5f, *scene);
    light.color = glm::vec4(2.5f, 2.3f, 2.1f, 1.0f);
    light.setAttenuation(Engine::LIGHT_ATTENUATION_PRESETS[3]);
    light.cullingRadius = light.calculateLightRadius();
    placeCamera({2.2f, 1.2f, 3.0f}, {0.0f, -0.1f, 0.0f});
    renderFrame();

    sf::Image picture;
    picture.create(WIDTH, HEIGHT);
    const auto image = target->pixels();
    for (unsigned y = 0; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x) {
            const glm::vec4 c = pixel(image, x, y) * 255.0f + 0.5f;
            picture.setPixel(x, HEIGHT - 1 - y, sf::Color(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                                          static_cast<std::uint8_t>(c.b)));
        }
    if (std::getenv("QUORVO_UPDATE_REFERENCES") != nullptr) {
        ASSERT_TRUE(picture.saveToFile(reference));
        GTEST_SKIP() << "rewrote " << reference;
    }
    sf::Image expected;
    ASSERT_TRUE(expected.loadFromFile(reference)) << reference;
    ASSERT_EQ(expected.getSize(), picture.getSize());
    const Engine::test::ImageComparison result = Engine::test::compareImages(picture, expected, 5);
    if (result.matchingFraction < 0.999) {
        const std::string out = QUORVO_BINARY_DIR "/frame_ship";
        picture.saveToFile(out + ".png");
        result.difference.saveToFile(out + "_difference.png");
        ADD_FAILURE() << result.matchingFraction * 100.0 << " % of the pixels within 5/255; see " << out
                      << ".png and " << out << "_difference.png";
    }
    // Not an empty frame: the ship covers part of the picture and is lit.
    EXPECT_GT(Engine::test::ImageComparison::differentFromBackgroundFraction(picture, sf::Color(13, 18, 31)), 0.1);
}

} // namespace

namespace {

TEST_F(Frame, GeometryProgramReadsTheInputsOfMaterialsAddedLater) {
    // The program is relinked for the inputs of the materials drawn with it: so far none has a
    // specular map. A cube added later with a black one brings the map into the program.
    constexpr std::uint32_t SPECULAR_MAP = 1u << static_cast<std::uint32_t>(Engine::MaterialComponentType::Specular);
    buildWall();
    // A whole frame (updates and culling first), then its geometry pass again: the later passes
    // reuse Misc.
    auto geometryPass = [&] {
        renderFrame();
        renderer().geometryPass(gbuffer(), *scene, *camera);
    };
    geometryPass();
    ASSERT_EQ(renderer().geometryInputs() & SPECULAR_MAP, 0u) << "the program still reads specular maps";

    sf::Image black;
    black.create(4, 4, sf::Color::Black);
    const std::string specularFile = tempDir() + "/BlackSpecular.png";
    ASSERT_TRUE(black.saveToFile(specularFile));
    const Engine::Handle matte = resources->addMaterial("Matte", specularFile, "", "", specularFile);
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), {0.0f, 0.0f, 1.0f}, matte);
    geometryPass();
    EXPECT_NE(renderer().geometryInputs() & SPECULAR_MAP, 0u);
    // Misc.g holds the specular strength (RGBA8: half a step of tolerance): the map's 0 on the
    // cube's face, the default 1 on the wall beside it.
    const glm::uvec2 cube = project({0.0f, 0.0f, 2.0f});
    const glm::uvec2 wall = project({6.0f, 0.0f, 0.0f});
    EXPECT_NEAR(readTarget(GBufferType::Misc, cube.x, cube.y).g, 0.0f, 0.5f / 255.0f + 1e-6f);
    EXPECT_NEAR(readTarget(GBufferType::Misc, wall.x, wall.y).g, 1.0f, 0.5f / 255.0f + 1e-6f);
}

TEST_F(Frame, SkyKeepsTheGodRayClearValueInMisc) {
    // Where only the sky is drawn, Misc holds what the geometry pass cleared it to: the god-ray
    // colour the sky emits, or nothing when god rays are off. Read before tone mapping reuses
    // Misc. RGBA8: half a step of tolerance.
    struct Case {
        bool enabled;
        glm::vec4 expected;
    };
    for (const Case& c : {Case{true, {0.03f, 0.023f, 0.032f, 1.0f}}, Case{false, glm::vec4(0.0f)}}) {
        SCOPED_TRACE(c.enabled ? "god rays on" : "god rays off");
        renderer().godRays.enabled = c.enabled;
        scene->updateFrame(0.0);
        renderer().geometryPass(gbuffer(), *scene, *camera);
        const Texel misc = readTarget(GBufferType::Misc, WIDTH / 2, HEIGHT / 2);
        EXPECT_NEAR(misc.r, c.expected.r, 0.5f / 255.0f + 1e-6f);
        EXPECT_NEAR(misc.g, c.expected.g, 0.5f / 255.0f + 1e-6f);
        EXPECT_NEAR(misc.b, c.expected.b, 0.5f / 255.0f + 1e-6f);
        EXPECT_NEAR(misc.a, c.expected.a, 0.5f / 255.0f + 1e-6f);
    }
    renderer().godRays.enabled = true;
}

} // namespace
