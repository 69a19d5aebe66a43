// The reach of point lights: finite and non-negative for every colour and attenuation.

#include "core/EventManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "render/lights/LightReach.h"
#include "render/lights/LightType.h"
#include "render/lights/PointLight.h"
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
// Works as a marker because a reach is not negative, so no case can expect -1 as its real result.
constexpr float ANY = -1.0f; // no exact expectation: checked against the attenuation instead

// The light is declared after the managers and so is destroyed before them, while its scene still
// exists.
TEST(LightReach, PointLightRadiusIsFiniteAndNonNegativeForEveryInput) {
    Engine::epriv::EventManager events;
    Engine::ResourceManager resources;
    Engine::SceneManager scenes;
    Engine::Scene& scene = *new Engine::Scene("Lights"); // owned by the scene list
    PointLight light(0.0f, 0.0f, 0.0f, scene);
    const Engine::AttenuationPreset& preset0 = Engine::LIGHT_ATTENUATION_PRESETS[0];
    const Engine::AttenuationPreset& preset2 = Engine::LIGHT_ATTENUATION_PRESETS[2];
    // The reach is where constant + linear * r + exponent * r * r equals 51.2 times the brightest
    // channel. With exponent 0 that is 0.1 + 0.1 * r = 51.2, so r = 511, and a quadratic formula
    // would divide by zero. With exponent -0.1 the sum peaks at 3.5 for r = 5 and can't get to
    // 51.2, so the cap applies.
    const struct {
        const char* name;
        float brightest, constant, linear, exponent;
        float expected;
    } cases[] = {
        {"preset 2, white", 1.0f, preset2.constant, preset2.linear, preset2.exponent, ANY},
        {"exponent 0: linear falloff only", 1.0f, 0.1f, 0.1f, 0.0f, 511.0f},
        {"dim colour with preset 0: reaches nothing", 0.01f, preset0.constant, preset0.linear, preset0.exponent, 0.0f},
        {"black", 0.0f, preset2.constant, preset2.linear, preset2.exponent, 0.0f},
        {"negative colour", -1.0f, preset2.constant, preset2.linear, preset2.exponent, 0.0f},
        {"colour not a number", NOT_A_NUMBER, preset2.constant, preset2.linear, preset2.exponent, 0.0f},
        {"no falloff at all", 1.0f, 0.0f, 0.0f, 0.0f, Engine::MAX_LIGHT_REACH},
        {"attenuation that shrinks with distance", 1.0f, 1.0f, 1.0f, -0.1f, Engine::MAX_LIGHT_REACH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alpha stays 1 even for black, whose expected reach of 0 shows that alpha doesn't count
        // as brightness.
        light.color = glm::vec4(c.brightest, c.brightest * 0.5f, 0.0f, 1.0f);
        light.constant = c.constant;
        light.linear = c.linear;
        light.exponent = c.exponent;
        const float radius = light.calculateLightRadius();
        ASSERT_TRUE(std::isfinite(radius)) << radius;
        EXPECT_GE(radius, 0.0f);
        // The calculation also has to store its result as the body's scale.
        EXPECT_FLOAT_EQ(light.getComponent<ComponentBody>()->getScale().x, radius);
        if (c.expected != ANY) {
            // The tolerance is relative, so an expected 0 must be met exactly.
            EXPECT_NEAR(radius, c.expected, c.expected * 1e-5f);
        } else {
            // Puts the radius back into the attenuation, which checks the solution without
            // repeating how it was found.
            const float attenuation = c.constant + c.linear * radius + c.exponent * radius * radius;
            EXPECT_NEAR(attenuation, 51.2f * c.brightest, 1e-3f);
        }
    }
}

} // namespace
