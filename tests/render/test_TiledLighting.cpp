// Tiled light shading against the light volumes: the same scenes rendered both ways on
// llvmpipe, the `Lighting` target compared pixel by pixel.
//
// Both ways light a pixel with a light only inside the light's reach. They differ where the
// volume meshes, polygons inside the sphere, cone or cylinder they stand for, miss a rim of
// pixels just inside the reach, where the light has fallen to about 1/51.2 of its brightest
// channel. Each light can therefore differ by at most its strength at its radius, on a rim of
// pixels: TOLERANCE_PER_LIGHT below. Besides, the volume pass adds each light into the
// half-float target, rounding every sum to 11 significant bits, while the tiled pass sums in
// single precision and rounds once: HALF_ROUNDING of the value per light more.

#include "gl/GLContextVersion.h"
#include "FrameFixture.h"

#include "core/EngineWindow.h"
#include "render/lights/DirectionalLight.h"
#include "render/lights/LightType.h"
#include "render/lights/PointLight.h"
#include "render/lights/RodLight.h"
#include "render/lights/SpotLight.h"
#include "render/passes/TiledLightingPass.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::epriv::BuiltinMesh;
using Engine::epriv::GBufferType;
using Engine::epriv::LightShading;

/// Largest difference of one channel of one pixel between the two ways, per light that can
/// differ there: a white light's share at its radius is 1/51.2 of the colour, times the
/// diffuse intensity (2) and at most 1/pi of the albedo, plus its specular share.
constexpr float TOLERANCE_PER_LIGHT = 0.02f;
/// Relative rounding of one addition into a half-float target.
constexpr float HALF_ROUNDING = 1.0f / 2048.0f;

class TiledLighting : public Engine::test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        if (!Engine::epriv::TiledLightingPass::available(Engine::epriv::glslVersion)) GTEST_SKIP() << "GLSL below 140";
        // A wall facing the camera: the front face of a cube of half-size 10, at z = 0.
        EntityWrapper& wall = addModel(renderer().builtinMesh(BuiltinMesh::Cube), glm::vec3(0.0f, 0.0f, -10.0f),
                                       flatMaterial("TiledWall"));
        wall.getComponent<ComponentBody>()->setScale(10.0f, 10.0f, 10.0f);
        // A cube standing out of the wall, so that depth varies across tiles.
        EntityWrapper& block = addModel(renderer().builtinMesh(BuiltinMesh::Cube), glm::vec3(3.0f, -2.0f, 1.0f),
                                        flatMaterial("TiledBlock", sf::Color(200, 150, 90)));
        block.getComponent<ComponentBody>()->setScale(1.5f, 1.5f, 1.5f);
        placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    }
    /// The whole `Lighting` target (RGB) after a frame with `shading`.
    std::vector<float> lighting(LightShading shading) {
        renderer().lightShading = shading;
        renderFrame();
        gbuffer().start(GBufferType::Lighting, "RGBA", true);
        glReadBuffer(Engine::epriv::GBuffer::attachmentOf(GBufferType::Lighting));
        std::vector<float> out(static_cast<std::size_t>(WIDTH) * HEIGHT * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_FLOAT, out.data());
        manager->bindFramebuffer(0);
        return out;
    }

    struct Comparison {
        float maxDifference = 0.0f;
        float maxValue = 0.0f;
        std::size_t litPixels = 0;      // pixels the volumes light above 0.01
        std::size_t differentPixels = 0; // pixels apart by more than their rounding and 0.002
        std::size_t rimPixels = 0;       // pixels apart by more than their rounding and TOLERANCE_PER_LIGHT
    };
    /// Both ways, for a scene of `additions` lights.
    Comparison compare(std::size_t additions) {
        const std::vector<float> volumes = lighting(LightShading::Volumes);
        const std::vector<float> tiled = lighting(LightShading::Tiled);
        Comparison c;
        for (std::size_t p = 0; p < volumes.size() / 3; ++p) {
            float difference = 0.0f;
            float value = 0.0f;
            for (std::size_t k = 0; k < 3; ++k) {
                difference = std::max(difference, std::abs(volumes[3 * p + k] - tiled[3 * p + k]));
                value = std::max(value, volumes[3 * p + k]);
            }
            const float rounding = value * HALF_ROUNDING * static_cast<float>(additions);
            c.maxDifference = std::max(c.maxDifference, difference - rounding);
            c.maxValue = std::max(c.maxValue, value);
            if (value > 0.01f) ++c.litPixels;
            if (difference > rounding + 0.002f) ++c.differentPixels;
            if (difference > rounding + TOLERANCE_PER_LIGHT) ++c.rimPixels;
        }
        return c;
    }

    std::vector<std::unique_ptr<SunLight>> lights;
};

struct LightScene {
    const char* what;
    int lightsThatMayDiffer; // lights whose rims can meet at one pixel
    float brightest;         // the volumes' largest value is above this (0: nothing is lit)
    std::function<void(Engine::Scene&, std::vector<std::unique_ptr<SunLight>>&)> build;
};

TEST_F(TiledLighting, MatchesTheLightVolumesPixelByPixel) {
    const auto yaw = [](float radians) { return glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f)); };
    const std::vector<LightScene> scenes = {
        {"point light in front of the wall, camera outside its volume", 1, 1.0f,
         [](Engine::Scene& s, auto& l) { l.push_back(std::make_unique<PointLight>(-2.0f, 1.0f, 4.0f, s)); }},
        {"point light holding the camera", 1, 1.0f,
         [](Engine::Scene& s, auto& l) { l.push_back(std::make_unique<PointLight>(1.0f, 0.0f, 13.0f, s)); }},
        {"point light behind the camera, holding it", 1, 0.05f,
         [](Engine::Scene& s, auto& l) { l.push_back(std::make_unique<PointLight>(0.0f, 2.0f, 19.0f, s)); }},
        {"point light behind the camera, out of reach", 1, 0.0f,
         [](Engine::Scene& s, auto& l) { l.push_back(std::make_unique<PointLight>(0.0f, 0.0f, 60.0f, s)); }},
        {"point light beside the camera, outside the view, reaching into it", 1, 0.01f,
         [](Engine::Scene& s, auto& l) { l.push_back(std::make_unique<PointLight>(23.0f, 0.0f, 14.0f, s)); }},
        {"far light: small on screen", 1, 0.1f,
         [this](Engine::Scene& s, auto& l) {
             placeCamera({0.0f, 0.0f, 150.0f}, {0.0f, 0.0f, 0.0f});
             auto light = std::make_unique<PointLight>(1.0f, 1.0f, 2.0f, s);
             light->setAttenuation(Engine::LIGHT_ATTENUATION_PRESETS[2]);
             light->cullingRadius = light->calculateLightRadius();
             l.push_back(std::move(light));
         }},
        {"small light before the block, reaching it but not the wall behind", 1, 0.1f,
         [](Engine::Scene& s, auto& l) {
             auto light = std::make_unique<PointLight>(3.0f, -2.0f, 5.5f, s);
             light->setAttenuation(Engine::LIGHT_ATTENUATION_PRESETS[0]);
             light->cullingRadius = light->calculateLightRadius();
             l.push_back(std::move(light));
         }},
        {"spot light onto the wall, camera outside its cone", 1, 1.0f,
         [](Engine::Scene& s, auto& l) { l.push_back(std::make_unique<SpotLight>(-1.0f, 0.0f, 6.0f, s, 20.0f, 30.0f)); }},
        {"spot light holding the camera", 1, 1.0f,
         [](Engine::Scene& s, auto& l) { l.push_back(std::make_unique<SpotLight>(0.0f, 1.0f, 16.0f, s, 15.0f, 25.0f)); }},
        {"rod light across the wall", 1, 1.0f,
         [yaw](Engine::Scene& s, auto& l) {
             auto rod = std::make_unique<RodLight>(0.0f, 0.0f, 1.0f, 8.0f, s);
             rod->getComponent<ComponentBody>()->setRotation(yaw(-glm::half_pi<float>()));
             rod->cullingRadius = rod->calculateLightRadius();
             l.push_back(std::move(rod));
         }},
        {"rod light holding the camera", 1, 1.0f,
         [yaw](Engine::Scene& s, auto& l) {
             auto rod = std::make_unique<RodLight>(0.0f, -1.0f, 12.0f, 6.0f, s);
             rod->getComponent<ComponentBody>()->setRotation(yaw(0.4f));
             rod->cullingRadius = rod->calculateLightRadius();
             l.push_back(std::move(rod));
         }},
        {"sun and directional light with a point light", 1, 1.0f,
         [](Engine::Scene& s, auto& l) {
             l.push_back(std::make_unique<SunLight>(0.0f, 5.0f, 20.0f, s));
             l.push_back(std::make_unique<DirectionalLight>(0.0f, 0.0f, 10.0f, s));
             l.push_back(std::make_unique<PointLight>(4.0f, -3.0f, 3.0f, s));
         }},
        {"forty coloured point lights, inside and outside their volumes, near and far", 3, 1.0f,
         [](Engine::Scene& s, auto& l) {
             for (int i = 0; i < 40; ++i) {
                 const float a = static_cast<float>(i) * 2.4f;
                 auto light = std::make_unique<PointLight>(9.0f * std::cos(a), 7.0f * std::sin(a),
                                                           1.0f + static_cast<float>(i % 9) * 4.0f, s);
                 light->color = glm::vec4(0.3f + 0.7f * static_cast<float>(i % 3 == 0), 0.3f + 0.7f * static_cast<float>(i % 3 == 1),
                                          0.3f + 0.7f * static_cast<float>(i % 3 == 2), 1.0f);
                 light->setAttenuation(Engine::LIGHT_ATTENUATION_PRESETS[static_cast<std::size_t>(2 + i % 3)]);
                 light->cullingRadius = light->calculateLightRadius();
                 l.push_back(std::move(light));
             }
         }},
    };
    for (const LightScene& s : scenes) {
        SCOPED_TRACE(s.what);
        lights.clear();
        placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
        s.build(*scene, lights);
        const Comparison c = compare(lights.size() + 1); // and the image-based light
        if (s.brightest > 0.0f) {
            EXPECT_GT(c.litPixels, static_cast<std::size_t>(WIDTH * HEIGHT / 400));
            EXPECT_GT(c.maxValue, s.brightest);
        } else {
            EXPECT_EQ(c.maxValue, 0.0f);
        }
        EXPECT_LE(c.maxDifference, TOLERANCE_PER_LIGHT * static_cast<float>(s.lightsThatMayDiffer));
        // Only rims differ, and only the rims of overlapping lights by more than one light's share.
        EXPECT_LE(c.differentPixels, WIDTH * HEIGHT / 10);
        EXPECT_LE(c.rimPixels, WIDTH * HEIGHT / 1000);
        std::printf("[ scene    ] %s: max difference beyond rounding %.4f, largest value %.3f, lit %zu, apart %zu, "
                    "on rims %zu\n",
                    s.what, static_cast<double>(c.maxDifference), static_cast<double>(c.maxValue), c.litPixels,
                    c.differentPixels, c.rimPixels);
    }
}

} // namespace
