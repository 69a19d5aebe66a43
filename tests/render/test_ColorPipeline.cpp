// The two colour pipelines on llvmpipe, read back from the light target and the finished picture.
//
// The linear pipeline keeps every light linear (the image-based light too), tone maps it with
// Khronos PBR Neutral at an exposure given in stops, encodes the result to sRGB once at the end
// and blooms only light above display white. Each test predicts the finished bytes from the
// albedo, the light and the formulas, and compares them within a stated tolerance; the designed
// pipeline, which the game keeps, is checked beside it where the two differ.

#include "FrameFixture.h"

#include "render/ColorPipeline.h"
#include "render/Skybox.h"
#include "render/lights/DirectionalLight.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::ColorPipeline;
using Engine::HDRToneMapAlgorithm;
using Engine::epriv::BuiltinMesh;
using Engine::epriv::GBufferType;
using Engine::test::Texel;

// The finished picture is RGBA8; its bytes may differ by one from the prediction for each of the
// 8-bit roundings on the way (the diffuse target holds the linear albedo in 8 bits, whose step
// is up to 13 sRGB levels deep in the darks, hence the darks are compared in linear light).
constexpr float BYTE_TOLERANCE = 3.0f / 255.0f;
// kD of the default F0 of 0.04 as the material table packs it (10 / 255).
constexpr float KD = 1.0f - 10.0f / 255.0f;

float srgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float linearToSRGB(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}
// The 8-bit linear value an sRGB byte decodes to, as the diffuse target stores it.
float storedAlbedo(int srgbByte) { return std::round(srgbToLinear(static_cast<float>(srgbByte) / 255.0f) * 255.0f) / 255.0f; }

// Khronos PBR Neutral, written from the published reference.
glm::vec3 pbrNeutral(glm::vec3 color) {
    const float startCompression = 0.8f - 0.04f;
    const float desaturation = 0.15f;
    const float x = std::min({color.r, color.g, color.b});
    const float offset = x < 0.08f ? x - 6.25f * x * x : 0.04f;
    color -= offset;
    const float peak = std::max({color.r, color.g, color.b});
    if (peak < startCompression) return color;
    const float d = 1.0f - startCompression;
    const float newPeak = 1.0f - d * d / (peak + d - startCompression);
    color *= newPeak / peak;
    const float g = 1.0f - 1.0f / (desaturation * (peak - newPeak) + 1.0f);
    return color * (1.0f - g) + glm::vec3(newPeak) * g;
}

class ColorPipelineTest : public Engine::test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        restoreDefaults();
        renderer().ssao.enabled = false; // no occlusion on a flat wall
        renderer().bloom.enabled = false;
        scene->setBackgroundColor(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
        scene->setSkybox(nullptr);
        restoreDefaults();
        FrameTest::TearDown();
    }
    static void restoreDefaults() {
        Engine::epriv::Renderer& r = renderer();
        r.colorPipeline = ColorPipeline::Designed;
        r.hdr = Engine::HDRSettings{};
        r.bloom = Engine::BloomSettings{};
        r.ssao.enabled = Engine::SSAOSettings{}.enabled;
        r.lightingEnabled = true;
    }
    void useLinearNeutral(float ev) {
        renderer().colorPipeline = ColorPipeline::Linear;
        renderer().hdr.algorithm = HDRToneMapAlgorithm::Neutral;
        renderer().hdr.exposure = Engine::exposureFromEV(ev);
    }

    /// A wall of `color` filling the picture, its front face in the plane z = 0, seen from z = 15.
    void addWall(const sf::Color& color, float halfSize = 30.0f) {
        EntityWrapper& wall = addModel(renderer().builtinMesh(BuiltinMesh::Cube), glm::vec3(0.0f, 0.0f, -halfSize),
                                       flatMaterial("Wall" + std::to_string(++materialCount), color));
        wall.getComponent<ComponentBody>()->setScale(halfSize, halfSize, halfSize);
        placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    }
    /// A directional light of `intensity` shining straight onto the wall, without a highlight.
    std::unique_ptr<DirectionalLight> addFrontLight(float intensity) {
        auto light = std::make_unique<DirectionalLight>(0.0f, 0.0f, 10.0f, *scene); // along -z
        light->diffuseIntensity = intensity;
        light->specularIntensity = 0.0f;
        return light;
    }
    [[nodiscard]] glm::vec3 middleOfPicture() const {
        const glm::vec4 c = pixel(target->pixels(), WIDTH / 2, HEIGHT / 2);
        return {c.r, c.g, c.b};
    }
    [[nodiscard]] static glm::vec3 lightInTheMiddle() {
        const Texel t = readTarget(GBufferType::Lighting, WIDTH / 2, HEIGHT / 2);
        return {t.r, t.g, t.b};
    }
    /// Six faces of one sRGB colour.
    static std::array<sf::Image, 6> constantFaces(const sf::Color& color) {
        std::array<sf::Image, 6> faces;
        for (sf::Image& face : faces) face.create(16, 16, color);
        return faces;
    }

    static inline int materialCount = 0;
};

// A Lambert wall under a directional light of intensity I reflects kD x albedo x I / pi; the
// linear pipeline shows Neutral(2^EV x that) encoded to sRGB. The cases cover the Neutral curve's
// straight part (below 0.76), its compressed part, and the exposure.
TEST_F(ColorPipelineTest, AKnownAlbedoUnderAKnownLightComesOutAtThePredictedSRGBValue) {
    const sf::Color albedo(200, 140, 90);
    addWall(albedo);
    struct Case {
        const char* what;
        float intensity;
        float ev;
    };
    for (const Case& c : {Case{"straight part", 2.0f, 0.0f}, Case{"compressed part", 7.0f, 0.0f},
                          Case{"one stop up", 2.0f, 1.0f}, Case{"two stops down", 7.0f, -2.0f}}) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<DirectionalLight> light = addFrontLight(c.intensity);
        useLinearNeutral(c.ev);
        renderFrame();
        const glm::vec3 a(storedAlbedo(albedo.r), storedAlbedo(albedo.g), storedAlbedo(albedo.b));
        const glm::vec3 reflected = KD * a * c.intensity / 3.14159265f;
        const glm::vec3 light8 = lightInTheMiddle();
        const glm::vec3 mapped = pbrNeutral(light8 * std::exp2(c.ev));
        // 2 %: the occlusion as the geometry buffer packs it and the default diffuse model
        // (Oren-Nayar at roughness 0.1) take about 1.5 % off Lambert's value.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(light8[i], reflected[i], 0.02f * reflected[i]) << "channel " << i;

        const glm::vec3 got = middleOfPicture();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], linearToSRGB(mapped[i]), BYTE_TOLERANCE) << "channel " << i << " of " << mapped[i];
            EXPECT_LE(got[i], 1.0f - 1.0f / 255.0f) << "a lit matte wall is not clipped white";
        }
    }
}

// The designed pipeline sends the tone-mapped light to the screen as it is: the same wall comes
// out darker, at Uncharted's value without an encoding.
TEST_F(ColorPipelineTest, TheDesignedPipelineSendsTheToneMappedLightWithoutEncoding) {
    const sf::Color albedo(200, 140, 90);
    addWall(albedo);
    const std::unique_ptr<DirectionalLight> light = addFrontLight(2.0f);
    const auto uncharted = [](float x) {
        const float A = 0.15f, B = 0.5f, C = 0.1f, D = 0.2f, E = 0.02f, F = 0.3f;
        return (x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F) - E / F;
    };
    renderFrame();
    const glm::vec3 l = lightInTheMiddle();
    const glm::vec3 got = middleOfPicture();
    for (int i = 0; i < 3; ++i) {
        const float expected = std::min(1.0f, 3.0f * uncharted(l[i]) / uncharted(11.2f));
        EXPECT_NEAR(got[i], expected, BYTE_TOLERANCE) << "channel " << i;
    }
}

// Unlit pixels show the scene's background colour: in the linear pipeline it is linear light,
// encoded once (0.2 shows as sRGB 0.4845; a dark 0.01, which the 8-bit diffuse target holds as
// 3 / 255, as 0.1098, not crushed); in the designed one it goes to the screen as it is.
TEST_F(ColorPipelineTest, TheBackgroundIsEncodedOnceInTheLinearPipeline) {
    struct Case {
        ColorPipeline pipeline;
        float background;
        float expected;
    };
    for (const Case& c : {Case{ColorPipeline::Linear, 0.2f, linearToSRGB(0.2f)},
                          Case{ColorPipeline::Linear, 0.01f, linearToSRGB(3.0f / 255.0f)},
                          Case{ColorPipeline::Designed, 0.2f, 0.2f}}) {
        SCOPED_TRACE(c.background);
        renderer().colorPipeline = c.pipeline;
        scene->setBackgroundColor(c.background, c.background, c.background);
        renderFrame();
        const glm::vec3 got = middleOfPicture();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.expected, 1.5f / 255.0f);
    }
}

// A constant sky of linear colour c lights a white wall with about c (irradiance times kD, plus
// the specular share of F0): in the linear pipeline the light target holds that, linear; the
// designed pipeline holds it raised to 1 / 2.2.
TEST_F(ColorPipelineTest, TheImageBasedLightStaysLinearInTheLinearPipeline) {
    addWall(sf::Color::White);
    const sf::Color skyByte(170, 120, 60);
    const glm::vec3 sky(srgbToLinear(170.0f / 255.0f), srgbToLinear(120.0f / 255.0f), srgbToLinear(60.0f / 255.0f));
    {
        Engine::test::CaptureStdout quiet;
        scene->setSkybox(std::make_unique<Engine::Skybox>(constantFaces(skyByte), "constant sky",
                                                          Engine::Skybox::FaceEncoding::SRGB));
    }
    useLinearNeutral(0.0f);
    renderFrame();
    const glm::vec3 linear = lightInTheMiddle();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(linear[i], sky[i], 0.06f * sky[i]) << "channel " << i;
    // The picture: that light through Neutral, encoded once.
    const glm::vec3 got = middleOfPicture();
    const glm::vec3 mapped = pbrNeutral(linear);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], linearToSRGB(mapped[i]), BYTE_TOLERANCE) << "channel " << i;

    renderer().colorPipeline = ColorPipeline::Designed;
    renderFrame();
    const glm::vec3 designed = lightInTheMiddle();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(designed[i], std::pow(linear[i], 1.0f / 2.2f), 0.01f * designed[i]) << "channel " << i;
}

// A matte wall lit below display white has no glow in the linear pipeline (the bloom target
// stays black and the picture is the one without bloom); light pushed past white blooms into
// the black around the wall. The designed pipeline's bloom starts well below white.
TEST_F(ColorPipelineTest, OnlyLightAboveDisplayWhiteBloomsInTheLinearPipeline) {
    EntityWrapper& wall = addModel(renderer().builtinMesh(BuiltinMesh::Cube), glm::vec3(0.0f, 0.0f, -4.0f),
                                   flatMaterial("BloomWall", sf::Color::White));
    wall.getComponent<ComponentBody>()->setScale(4.0f, 4.0f, 4.0f);
    placeCamera({0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 0.0f});
    // The brightest texel of the bloom the final pass added (the chain's first level); 0 without one.
    const auto bloomTarget = [this] {
        const std::uint32_t texture = renderer().bloomTexture();
        if (texture == 0) return 0.0f;
        GLint w = 0, h = 0;
        manager->glState().bindTextureUnit(0, GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<Texel> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        float brightest = 0.0f;
        for (const Texel& t : texels) brightest = std::max({brightest, t.r, t.g, t.b});
        return brightest;
    };
    struct Case {
        const char* what;
        ColorPipeline pipeline;
        float intensity; // white wall: light kD x I / pi
        bool blooms;
    };
    for (const Case& c : {Case{"linear, a lit matte wall (0.8)", ColorPipeline::Linear, 2.6f, false},
                          Case{"linear, past white (3.0)", ColorPipeline::Linear, 9.8f, true},
                          Case{"designed, the same matte wall", ColorPipeline::Designed, 2.6f, true}}) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<DirectionalLight> light = addFrontLight(c.intensity);
        renderer().colorPipeline = c.pipeline;
        renderer().hdr.algorithm =
            c.pipeline == ColorPipeline::Linear ? HDRToneMapAlgorithm::Neutral : Engine::HDRSettings{}.algorithm;
        renderer().hdr.exposure = c.pipeline == ColorPipeline::Linear ? 1.0f : Engine::HDRSettings{}.exposure;
        renderer().bloom.enabled = false;
        renderFrame();
        const std::vector<std::uint8_t> off = target->pixels();
        renderer().bloom.enabled = true;
        renderFrame();
        const std::vector<std::uint8_t> on = target->pixels();
        const float bloom = bloomTarget();
        // Pixels of the black surroundings that the glow lit.
        int haloPixels = 0;
        for (std::size_t i = 0; i < on.size(); i += 4)
            if (off[i] == 0 && on[i] > 2) ++haloPixels;
        if (c.blooms) {
            EXPECT_GT(bloom, 0.05f);
            EXPECT_GT(haloPixels, 100);
        } else {
            EXPECT_EQ(bloom, 0.0f);
            EXPECT_EQ(haloPixels, 0);
            EXPECT_EQ(on, off);
        }
    }
}

} // namespace
