// Lights in whole frames on llvmpipe, read back from the lighting target.

#include "FrameFixture.h"

#include "render/lights/LightType.h"
#include "render/lights/PointLight.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Engine::epriv::BuiltinMesh;

class FrameLights : public Engine::test::FrameTest {};

TEST_F(FrameLights, LightAtTheCameraLightsEveryPixelOfTheWallWithoutNaN) {
    // Light and view directions are then the same vector: their half vector's dot products round
    // to just above 1, where 1 - x is negative and pow(1 - x, 5) is not a number.
    EntityWrapper& wall = addModel(renderer().builtinMesh(BuiltinMesh::Cube), {0.0f, 0.0f, -10.0f}, flatMaterial("LitWall"));
    wall.getComponent<ComponentBody>()->setScale(10.0f, 10.0f, 10.0f);
    const glm::vec3 eye(0.3f, -0.2f, 6.0f);
    placeCamera(eye, {0.0f, 0.0f, 0.0f});
    PointLight light(eye.x, eye.y, eye.z, *scene);
    light.setAttenuation(Engine::LIGHT_ATTENUATION_PRESETS[6]);
    light.cullingRadius = light.calculateLightRadius();
    renderFrame();

    // The wall covers the whole picture: read the lighting target everywhere.
    Engine::epriv::GBuffer& g = gbuffer();
    g.start(Engine::epriv::GBufferType::Lighting, "RGBA", true);
    glReadBuffer(Engine::epriv::GBuffer::attachmentOf(Engine::epriv::GBufferType::Lighting));
    std::vector<float> light4(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_FLOAT, light4.data());
    manager->bindFramebuffer(0);
    int notANumber = 0, dark = 0;
    for (std::size_t i = 0; i < light4.size(); i += 4) {
        const float sum = light4[i] + light4[i + 1] + light4[i + 2];
        if (std::isnan(sum)) ++notANumber;
        else if (sum <= 0.0f) ++dark;
    }
    EXPECT_EQ(notANumber, 0);
    EXPECT_EQ(dark, 0);
}

} // namespace
