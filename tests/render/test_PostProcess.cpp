// The screen-space passes of the frame on llvmpipe: god rays, SSAO, HDR, bloom, fog, FXAA and
// SMAA, read back from the geometry buffer and the finished picture.
//
// Scenes are cubes seen from the front against a plain background. With lighting off every pixel
// shows its diffuse colour, which makes the composed image exactly known; light is used where a
// pass works on it (SSAO, HDR, bloom). Finished colours are RGBA8: a tolerance of 2/255 covers the
// two 8-bit roundings on the way (Misc, then the target).

#include "FrameFixture.h"

#include "render/ShaderP.h"
#include "render/lights/DirectionalLight.h"
#include "render/lights/PointLight.h"
#include "render/passes/GodRays.h"
#include "ecs/MeshInstance.h"

#include <SFML/Graphics/Image.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Engine::epriv::AntiAliasingAlgorithm;
using Engine::epriv::BuiltinMesh;
using Engine::epriv::GBufferType;
using Engine::epriv::RendererProgram;
using Engine::test::Texel;

constexpr float COLOR_TOLERANCE = 2.0f / 255.0f;
const glm::vec3 BACKGROUND(0.2f, 0.3f, 0.4f);

class PostProcess : public Engine::test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        restoreDefaults();
        scene->setBackgroundColor(BACKGROUND.r, BACKGROUND.g, BACKGROUND.b);
    }
    void TearDown() override {
        restoreDefaults(); // the god-ray source dies with the test
        FrameTest::TearDown();
    }
    static void restoreDefaults() {
        Engine::epriv::Renderer& r = renderer();
        const std::uint32_t noise = r.ssao.noiseTexture;
        r.ssao = Engine::SSAOSettings{};
        r.ssao.noiseTexture = noise;
        r.hdr = Engine::HDRSettings{};
        r.godRays = Engine::GodRaysSettings{};
        r.bloom = Engine::BloomSettings{};
        r.depthOfField = Engine::DepthOfFieldSettings{};
        r.fog.enabled = false;
        r.smaa.predication = false;
        r.lightingEnabled = true;
        r.antiAliasingAlgorithm = AntiAliasingAlgorithm::None;
    }

    /// A cube of half-size `halfSize` whose front face lies in the plane z = 0, centred on
    /// (x, y), in one flat colour.
    EntityWrapper& addWall(const sf::Color& color, float halfSize = 10.0f, const glm::vec2& centre = glm::vec2(0.0f)) {
        EntityWrapper& wall = addModel(renderer().builtinMesh(BuiltinMesh::Cube), glm::vec3(centre, -halfSize),
                                       flatMaterial("Wall" + std::to_string(++materialCount), color));
        wall.getComponent<ComponentBody>()->setScale(halfSize, halfSize, halfSize);
        return wall;
    }

    /// A cube of half-size 1 at `position` whose surface emits white god-ray colour.
    EntityWrapper& addEmitter(const glm::vec3& position) {
        EntityWrapper& emitter =
            addModel(renderer().builtinMesh(BuiltinMesh::Cube), position, flatMaterial("Emitter", sf::Color::Black));
        emitter.getComponent<ComponentModel>()->getMeshInstance(0)->godsRaysColor = glm::vec3(1.0f);
        return emitter;
    }

    /// A white cube of half-size 30 over the background, turned 30 degrees about the view axis,
    /// with lighting off: its right face's edge is one straight line through the middle of the
    /// picture, at 60 degrees from the horizontal.
    void buildDiagonalEdge() {
        constexpr float half = 30.0f;
        const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        const glm::vec3 toRightFace = turn * glm::vec3(half, 0.0f, 0.0f);
        EntityWrapper& cube = addWall(sf::Color::White, half, -glm::vec2(toRightFace));
        cube.getComponent<ComponentBody>()->setRotation(turn);
        renderer().lightingEnabled = false;
        placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    }

    /// The finished picture as colours, bottom row first.
    [[nodiscard]] std::vector<glm::vec4> finishedImage() const {
        const std::vector<std::uint8_t> bytes = target->pixels();
        std::vector<glm::vec4> image(static_cast<std::size_t>(WIDTH) * HEIGHT);
        for (unsigned y = 0; y < HEIGHT; ++y)
            for (unsigned x = 0; x < WIDTH; ++x) image[y * WIDTH + x] = pixel(bytes, x, y);
        return image;
    }
    [[nodiscard]] std::vector<glm::vec4> renderFinished() {
        renderFrame();
        return finishedImage();
    }

    /// A whole geometry-buffer target read back as floats, bottom row first.
    static std::vector<Texel> readTargetImage(GBufferType buffer, unsigned& w, unsigned& h) {
        const bool small = buffer == GBufferType::Bloom || buffer == GBufferType::GodRays;
        w = small ? WIDTH / 2 : WIDTH;
        h = small ? HEIGHT / 2 : HEIGHT;
        std::vector<Texel> texels(static_cast<std::size_t>(w) * h);
        gbuffer().start(buffer, "RGBA", !small);
        glReadBuffer(Engine::epriv::GBuffer::attachmentOf(buffer));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_FLOAT, texels.data());
        manager->bindFramebuffer(0);
        return texels;
    }
    static std::vector<Texel> readTargetImage(GBufferType buffer) {
        unsigned w = 0, h = 0;
        return readTargetImage(buffer, w, h);
    }
    /// The bloom the last frame's final pass added (level 0 of the chain); empty without one.
    std::vector<Texel> readBloomImage() {
        const std::uint32_t texture = renderer().bloomTexture();
        if (texture == 0) return {};
        GLint w = 0, h = 0;
        manager->glState().bindTextureUnit(0, GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<Texel> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        return texels;
    }

    /// The stencil of the main framebuffer, bottom row first.
    static std::vector<std::uint8_t> readStencil() {
        std::vector<std::uint8_t> stencil(static_cast<std::size_t>(WIDTH) * HEIGHT);
        gbuffer().start(GBufferType::Diffuse, "RGBA", true);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
        manager->bindFramebuffer(0);
        return stencil;
    }

    static float maxOf(const std::vector<Texel>& texels, float Texel::*channel) {
        float m = 0.0f;
        for (const Texel& t : texels) m = std::max(m, t.*channel);
        return m;
    }
    static float maxRGB(const std::vector<Texel>& texels) {
        return std::max({maxOf(texels, &Texel::r), maxOf(texels, &Texel::g), maxOf(texels, &Texel::b)});
    }

    /// True when every pixel within `radius` of (x, y) has the same colour in `image`.
    static bool flatAround(const std::vector<glm::vec4>& image, int x, int y, int radius) {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int nx = std::clamp(x + dx, 0, static_cast<int>(WIDTH) - 1);
                const int ny = std::clamp(y + dy, 0, static_cast<int>(HEIGHT) - 1);
                if (image[static_cast<std::size_t>(ny) * WIDTH + nx] != image[static_cast<std::size_t>(y) * WIDTH + x])
                    return false;
            }
        return true;
    }

    /// Pixels whose red lies strictly between the background's and white's, by at least 10 % of
    /// the step from either.
    static int intermediatePixels(const std::vector<glm::vec4>& image) {
        return static_cast<int>(std::count_if(image.begin(), image.end(), [](const glm::vec4& c) {
            const float t = (c.r - BACKGROUND.r) / (1.0f - BACKGROUND.r);
            return t > 0.1f && t < 0.9f;
        }));
    }

    /// The mean difference, over the pixels the edge of `buildDiagonalEdge` crosses, between
    /// each pixel's share of white ((red - background) / (1 - background)) and the share of its
    /// area the cube covers (16 x 16 samples).
    static float coverageError(const std::vector<glm::vec4>& image) {
        // The edge runs through the middle of the picture along (-0.5, 0.866); the cube lies on
        // the side its normal (0.866, 0.5) points away from.
        const glm::vec2 centre(WIDTH / 2.0f, HEIGHT / 2.0f);
        const glm::vec2 normal(0.8660254f, 0.5f);
        float error = 0.0f;
        int pixels = 0;
        for (unsigned y = 0; y < HEIGHT; ++y)
            for (unsigned x = 0; x < WIDTH; ++x) {
                int covered = 0;
                for (int sy = 0; sy < 16; ++sy)
                    for (int sx = 0; sx < 16; ++sx) {
                        const glm::vec2 p(static_cast<float>(x) + (sx + 0.5f) / 16.0f,
                                          static_cast<float>(y) + (sy + 0.5f) / 16.0f);
                        if (glm::dot(p - centre, normal) < 0.0f) ++covered;
                    }
                if (covered == 0 || covered == 256) continue;
                const float coverage = static_cast<float>(covered) / 256.0f;
                const float share = (image[y * WIDTH + x].r - BACKGROUND.r) / (1.0f - BACKGROUND.r);
                error += std::abs(share - coverage);
                ++pixels;
            }
        return pixels > 0 ? error / static_cast<float>(pixels) : 0.0f;
    }

    static float uniformOf(RendererProgram which, const char* name) {
        Engine::ShaderP* p = renderer().program(which);
        float value = 0.0f;
        glGetUniformfv(p->program(), p->uniformLocation(name), &value);
        return value;
    }
    static void setUniform(RendererProgram which, const char* name, float value) {
        Engine::ShaderP* p = renderer().program(which);
        p->bind();
        glUniform1f(p->uniformLocation(name), value);
    }

    static inline int materialCount = 0; // textures are shared by file name across tests
};

// -------------------------------------------------------------------------------------------------
// SSAO
// -------------------------------------------------------------------------------------------------

TEST_F(PostProcess, SSAOWritesSmoothedOcclusionIntoTheMiscAlphaAndDisabledReadsZero) {
    // A small cube against a wall: occlusion where the two meet.
    addWall(sf::Color::White);
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), {0.0f, 0.0f, 1.0f}, flatMaterial("Block"));
    PointLight light(2.0f, 3.0f, 5.0f, *scene);
    placeCamera({3.0f, 2.0f, 7.0f}, {0.0f, 0.0f, 0.0f});
    // The kernel reaches 2.8 % of the window: half-size texels give it a few texels to span in
    // this small window (a quarter would give it one).
    renderer().ssao.resolutionDivisor = 2;

    unsigned w = 0, h = 0;
    renderFrame();
    const std::vector<Texel> blurred = readTargetImage(GBufferType::Misc, w, h);
    EXPECT_GT(maxOf(blurred, &Texel::a), 0.05f) << "SSAO on writes occlusion";
    // The blur smooths it: less change from pixel to pixel than the occlusion pass leaves.
    renderer().ssao.blurEnabled = false;
    renderFrame();
    const std::vector<Texel> sharp = readTargetImage(GBufferType::Misc, w, h);
    const auto variation = [w, h](const std::vector<Texel>& texels) {
        float sum = 0.0f;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 1; x < w; ++x) sum += std::abs(texels[y * w + x].a - texels[y * w + x - 1].a);
        return sum;
    };
    EXPECT_LT(variation(blurred), variation(sharp) * 0.8f);
    renderer().ssao.blurEnabled = true;

    // Off: the lighting reads its occlusion from the small target's alpha, which the frame clears.
    renderer().ssao.enabled = false;
    renderFrame();
    EXPECT_EQ(maxOf(readTargetImage(GBufferType::Bloom), &Texel::a), 0.0f);
}

TEST_F(PostProcess, SSAODarkensTheLightWhereSurfacesMeet) {
    addWall(sf::Color::White);
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), {0.0f, 0.0f, 1.0f}, flatMaterial("Block"));
    PointLight light(2.0f, 3.0f, 5.0f, *scene);
    placeCamera({3.0f, 2.0f, 7.0f}, {0.0f, 0.0f, 0.0f});
    renderer().ssao.enabled = false;
    renderFrame();
    const std::vector<Texel> without = readTargetImage(GBufferType::Lighting);
    renderer().ssao.enabled = true;
    renderFrame();
    const std::vector<Texel> with = readTargetImage(GBufferType::Lighting);

    int darker = 0, brighter = 0;
    for (std::size_t i = 0; i < with.size(); ++i) {
        if (with[i].r < without[i].r - 1e-3f) ++darker;
        if (with[i].r > without[i].r + 1e-3f) ++brighter;
    }
    EXPECT_GT(darker, 50);
    EXPECT_EQ(brighter, 0);
}

// -------------------------------------------------------------------------------------------------
// God rays
// -------------------------------------------------------------------------------------------------

TEST_F(PostProcess, GodRaysComeFromTheSourceAndDisabledAddNothing) {
    // A black cube 10 ahead of the camera emits god-ray colour and is the rays' source. Bloom
    // is off: its blur would take over the god-ray target after the HDR pass used it.
    renderer().bloom.enabled = false;
    EntityWrapper& source = addEmitter({0.0f, 0.0f, -10.0f});
    renderer().godRays.object = &source;
    const glm::uvec2 centre = project({0.0f, 0.0f, -9.0f});
    const glm::uvec2 beside = project({1.5f, 0.0f, -9.0f}); // sky, half a cube right of its edge

    const std::vector<glm::vec4> withRays = renderFinished();
    EXPECT_GT(maxRGB(readTargetImage(GBufferType::GodRays)), 0.2f);
    EXPECT_GT(withRays[centre.y * WIDTH + centre.x].r, 0.2f) << "the cube itself shines";
    EXPECT_GT(withRays[beside.y * WIDTH + beside.x].r, BACKGROUND.r + 0.05f) << "and so does the sky around it";

    // Disabled: nothing in the god-ray target, and the picture of a scene without a source.
    renderer().godRays.enabled = false;
    const std::vector<glm::vec4> disabled = renderFinished();
    EXPECT_EQ(maxRGB(readTargetImage(GBufferType::GodRays)), 0.0f);
    renderer().godRays.enabled = true;
    renderer().godRays.object = nullptr;
    const std::vector<glm::vec4> noSource = renderFinished();
    EXPECT_EQ(maxRGB(readTargetImage(GBufferType::GodRays)), 0.0f);
    EXPECT_EQ(disabled, noSource);
    EXPECT_NEAR(disabled[beside.y * WIDTH + beside.x].r, BACKGROUND.r, COLOR_TOLERANCE);
    EXPECT_NEAR(disabled[centre.y * WIDTH + centre.x].r, 0.0f, COLOR_TOLERANCE);
}

TEST_F(PostProcess, GodRayAlphaFallsTowardsTheEdgeOfTheCone) {
    // The source 20 from the camera at the origin, turned off the viewing axis (-z) about the
    // vertical. The cone is 75 degrees wide, the falloff 2: alpha = 1 - (angle / 75)^2 within
    // [0.01, 0.99]. Beyond the cone nothing is drawn (the uniform keeps a planted value).
    renderer().bloom.enabled = false;
    EntityWrapper& source = addEmitter({0.0f, 0.0f, -20.0f});
    renderer().godRays.object = &source;
    struct Case {
        float degrees;
        float alpha; // negative: not drawn
        bool onScreen;
    };
    for (const Case& c : {Case{0.0f, 0.99f, true}, Case{30.0f, 1.0f - 0.16f, true}, Case{60.0f, 1.0f - 0.64f, false},
                          Case{74.9f, 0.01f, false}, Case{76.0f, -1.0f, false}, Case{180.0f, -1.0f, false}}) {
        SCOPED_TRACE(c.degrees);
        const float a = glm::radians(c.degrees);
        source.getComponent<ComponentBody>()->setPosition(20.0f * std::sin(a), 0.0f, -20.0f * std::cos(a));
        setUniform(RendererProgram::DeferredGodsRays, "alpha", -7.0f);
        renderFrame();
        const float rays = maxRGB(readTargetImage(GBufferType::GodRays));
        if (c.alpha < 0.0f) {
            EXPECT_EQ(uniformOf(RendererProgram::DeferredGodsRays, "alpha"), -7.0f);
            EXPECT_EQ(rays, 0.0f);
        } else {
            EXPECT_NEAR(uniformOf(RendererProgram::DeferredGodsRays, "alpha"), c.alpha, 2e-3f);
            if (c.onScreen) {
                EXPECT_GT(rays, 0.05f);
            }
        }
    }
}

TEST(GodRaysAlpha, StaysWithinItsRangeAndFallsWithTheAngle) {
    using Engine::epriv::godRaysAlpha;
    float previous = 1.0f;
    for (float angle = 0.0f; angle <= 75.0f; angle += 0.5f) {
        const float alpha = godRaysAlpha(angle, 75.0f, 2.0f);
        EXPECT_GE(alpha, 0.01f - 1e-6f) << angle;
        EXPECT_LE(alpha, 0.99f + 1e-6f) << angle;
        EXPECT_LE(alpha, previous) << angle;
        previous = alpha;
    }
    EXPECT_NEAR(godRaysAlpha(0.0f, 75.0f, 2.0f), 0.99f, 1e-6f);
    EXPECT_NEAR(godRaysAlpha(75.0f, 75.0f, 2.0f), 0.01f, 1e-6f);
    EXPECT_NEAR(godRaysAlpha(std::nanf(""), 75.0f, 2.0f), 0.99f, 1e-6f);
    EXPECT_NEAR(godRaysAlpha(10.0f, 0.0f, 2.0f), 0.99f, 1e-6f); // an infinite power
}

TEST(GodRaysAlpha, AngleUsesNormalisedDirections) {
    using Engine::epriv::angleFromViewAxisDegrees;
    EXPECT_NEAR(angleFromViewAxisDegrees({0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -500.0f}), 0.0f, 1e-3f);
    EXPECT_NEAR(angleFromViewAxisDegrees({0.0f, 0.0f, -1.0f}, {300.0f, 0.0f, -300.0f}), 45.0f, 1e-3f);
    EXPECT_NEAR(angleFromViewAxisDegrees({0.0f, 0.0f, -2.0f}, {0.0f, 0.1f, 0.0f}), 90.0f, 1e-3f);
    EXPECT_NEAR(angleFromViewAxisDegrees({0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1e4f}), 180.0f, 1e-3f);
}

// -------------------------------------------------------------------------------------------------
// HDR, bloom, fog
// -------------------------------------------------------------------------------------------------

TEST_F(PostProcess, HDRDisabledPassesTheLightUnchanged) {
    addWall(sf::Color::White, 10.0f);
    PointLight light(-4.0f, 0.0f, 3.0f, *scene);
    placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    renderer().bloom.enabled = false;

    struct Sample {
        glm::vec3 world;
        glm::vec4 hdrOn;
    };
    std::vector<Sample> samples{{{-4.0f, 0.0f, 0.0f}, {}}, {{0.0f, 2.0f, 0.0f}, {}}, {{-2.0f, -1.0f, 0.0f}, {}}};
    // Reinhard, L / (1 + L), as the tone mapping that the switch turns off: it visibly changes
    // every sample of light 0.05 or more.
    renderer().hdr.algorithm = Engine::HDRToneMapAlgorithm::Reinhard;
    renderFrame();
    std::vector<glm::vec4> image = finishedImage();
    for (Sample& s : samples) {
        const glm::uvec2 p = project(s.world);
        s.hdrOn = image[p.y * WIDTH + p.x];
    }

    renderer().hdr.enabled = false;
    renderFrame();
    image = finishedImage();
    for (const Sample& s : samples) {
        const glm::uvec2 p = project(s.world);
        const Texel light = readTarget(GBufferType::Lighting, p.x, p.y);
        ASSERT_GT(light.r, 0.05f) << "the sample is lit";
        ASSERT_LT(light.r, 0.95f) << "the sample is not clipped";
        const glm::vec4 c = image[p.y * WIDTH + p.x];
        EXPECT_NEAR(c.r, light.r, COLOR_TOLERANCE);
        EXPECT_NEAR(c.g, light.g, COLOR_TOLERANCE);
        EXPECT_NEAR(c.b, light.b, COLOR_TOLERANCE);
        EXPECT_NEAR(s.hdrOn.r, light.r / (1.0f + light.r), COLOR_TOLERANCE) << "tone mapped when on";
    }
    // Unlit pixels keep the background colour either way.
    const glm::vec4 sky = image[5 * WIDTH + 2];
    EXPECT_NEAR(sky.r, BACKGROUND.r, COLOR_TOLERANCE);
    EXPECT_NEAR(sky.b, BACKGROUND.b, COLOR_TOLERANCE);
}

TEST_F(PostProcess, BloomAddsLightOnlyAboveItsThreshold) {
    // A lit wall in the middle of a black sky; the light's colour sets how bright it is.
    scene->setBackgroundColor(0.0f, 0.0f, 0.0f);
    addWall(sf::Color::White, 4.0f);
    DirectionalLight light(0.0f, 0.0f, 10.0f, *scene); // shines along -z, onto the wall
    light.specularIntensity = 0.0f;
    placeCamera({0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 0.0f});

    struct Case {
        const char* what;
        float color;
        bool blooms;
    };
    for (const Case& c : {Case{"below the threshold", 0.3f, false}, Case{"far above it", 4.0f, true}}) {
        SCOPED_TRACE(c.what);
        light.color = glm::vec4(c.color, c.color, c.color, 1.0f);
        renderer().bloom.enabled = false;
        const std::vector<glm::vec4> off = renderFinished();
        renderer().bloom.enabled = true;
        const std::vector<glm::vec4> on = renderFinished();
        // exposure 1.6, threshold 0.55: light below ln(1 / 0.45) / 1.6 = 0.499 adds nothing.
        const float brightest = maxOf(readTargetImage(GBufferType::Lighting), &Texel::r);
        const std::vector<Texel> bloomTexels = readBloomImage();
        ASSERT_FALSE(bloomTexels.empty());
        const float bloom = maxRGB(bloomTexels);
        int brighter = 0, darker = 0;
        for (std::size_t i = 0; i < on.size(); ++i) {
            if (on[i].r > off[i].r) ++brighter;
            if (on[i].r < off[i].r) ++darker;
        }
        EXPECT_EQ(darker, 0);
        if (c.blooms) {
            ASSERT_GT(brightest, 0.6f);
            EXPECT_GT(bloom, 0.05f);
            EXPECT_GT(brighter, 100) << "the glow reaches past the wall into the black sky";
        } else {
            ASSERT_LT(brightest, 0.45f);
            EXPECT_EQ(bloom, 0.0f);
            EXPECT_EQ(on, off);
        }
    }
    // Without lighting the light target holds an earlier frame's light: no bloom from it.
    renderer().lightingEnabled = false;
    renderFrame();
    EXPECT_TRUE(readBloomImage().empty());
}

TEST_F(PostProcess, FogBlendsByDistanceBetweenItsNullAndBlendDistances) {
    // FogDistNull 5 and FogDistBlend 65 (the defaults): omega = smoothstep(0, 1, (d - 5) / 65),
    // and the fog colour (1, 1, 1, 0.95) times omega painted over the wall.
    addWall(sf::Color(51, 102, 153));
    renderer().lightingEnabled = false;
    renderer().fog.enabled = true;
    const auto smoothstep = [](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    for (const float distance : {4.0f, 40.0f, 70.0f}) {
        SCOPED_TRACE(distance);
        placeCamera({0.0f, 0.0f, distance}, {0.0f, 0.0f, 0.0f});
        renderFrame();
        const Texel wall = readTarget(GBufferType::Diffuse, WIDTH / 2, HEIGHT / 2);
        const glm::vec4 c = pixel(target->pixels(), WIDTH / 2, HEIGHT / 2);
        const float omega = smoothstep((distance - 5.0f) / 65.0f);
        const float paintAlpha = 0.95f * omega;
        const auto expected = [&](float canvas) { return omega * paintAlpha + canvas * (1.0f - paintAlpha); };
        EXPECT_NEAR(c.r, expected(wall.r), COLOR_TOLERANCE);
        EXPECT_NEAR(c.g, expected(wall.g), COLOR_TOLERANCE);
        EXPECT_NEAR(c.b, expected(wall.b), COLOR_TOLERANCE);
    }
}

// -------------------------------------------------------------------------------------------------
// Anti-aliasing
// -------------------------------------------------------------------------------------------------

TEST_F(PostProcess, FXAAPassesSkyPixelsThroughAndSmoothsTheEdge) {
    buildDiagonalEdge();
    const std::vector<glm::vec4> plain = renderFinished();
    ASSERT_EQ(intermediatePixels(plain), 0) << "without anti-aliasing the edge is hard";
    renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::FXAA;
    const std::vector<glm::vec4> fxaa = renderFinished();

    int sky = 0, skyChanged = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (glm::all(glm::lessThan(glm::abs(glm::vec3(plain[i]) - BACKGROUND), glm::vec3(COLOR_TOLERANCE)))) {
            ++sky;
            if (fxaa[i] != plain[i]) ++skyChanged;
        }
    }
    EXPECT_GT(sky, 1000);
    EXPECT_EQ(skyChanged, 0);
    EXPECT_GT(intermediatePixels(fxaa), static_cast<int>(HEIGHT) / 2);
}

TEST_F(PostProcess, SMAAWithoutEdgesCopiesTheImage) {
    // The background alone, then a wall filling the picture: no edge anywhere.
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall" : "background");
        if (wall) {
            addWall(sf::Color(200, 120, 40));
            renderer().lightingEnabled = false;
        }
        placeCamera({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
        renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::None;
        const std::vector<glm::vec4> plain = renderFinished();
        renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::SMAA;
        const std::vector<glm::vec4> smaa = renderFinished();
        EXPECT_EQ(smaa, plain);
        // No edge pixel ran the weights: the normal target holds the cleared weights.
        EXPECT_EQ(maxRGB(readTargetImage(GBufferType::Normal)), 0.0f);
        EXPECT_EQ(maxOf(readTargetImage(GBufferType::Normal), &Texel::a), 0.0f);
    }
}

TEST_F(PostProcess, SMAAOnAHardDiagonalEdgeGivesIntermediateValues) {
    buildDiagonalEdge();
    const std::vector<glm::vec4> plain = renderFinished();
    ASSERT_EQ(intermediatePixels(plain), 0);
    renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::SMAA;
    const std::vector<glm::vec4> smaa = renderFinished();
    EXPECT_GT(intermediatePixels(smaa), static_cast<int>(HEIGHT) / 2);
    // Away from the edge nothing changes.
    int flat = 0, changed = 0;
    for (int y = 0; y < static_cast<int>(HEIGHT); ++y)
        for (int x = 0; x < static_cast<int>(WIDTH); ++x)
            if (flatAround(plain, x, y, 3)) {
                ++flat;
                if (smaa[static_cast<std::size_t>(y) * WIDTH + x] != plain[static_cast<std::size_t>(y) * WIDTH + x])
                    ++changed;
            }
    EXPECT_GT(flat, static_cast<int>(WIDTH * HEIGHT) / 2);
    EXPECT_EQ(changed, 0);
    // Along the edge the blend follows how much of each pixel the cube covers: much closer than
    // the hard edge, whose error averages a quarter of the step.
    const float plainError = coverageError(plain);
    const float smaaError = coverageError(smaa);
    EXPECT_GT(plainError, 0.15f);
    EXPECT_LT(smaaError, plainError * 0.6f) << "hard edge " << plainError;
}

TEST_F(PostProcess, SMAAPredicationLowersTheThresholdWhereTheDiffuseRedSteps) {
    // Two walls meet at x = 0, one vertical edge through the middle of the picture; with lighting
    // off the image is the diffuse colour. The edge pass writes its result into Lighting (free in a
    // frame without depth of field, whose final image is in Misc). Thresholds: 0.05 plain; with predication
    // 2 x 0.05 x (1 - 0.4) = 0.06 where the diffuse red steps by 0.01 or more, 0.1 elsewhere.
    // Material textures are sRGB, so the steps are those of the linear values the diffuse
    // target holds (byte 100 becomes 32/255 there); the table states each step as measured.
    struct Case {
        const char* what;
        sf::Color right; // the left wall is (100, 100, 100)
        float step;      // in the diffuse target, of the channel that changes
        bool predication;
        bool edge;
    };
    const Case cases[] = {
        {"red 20/255, predicated: over 0.06", {125, 100, 100}, 20.0f / 255.0f, true, true},
        {"red 14/255, predicated: under 0.06", {119, 100, 100}, 14.0f / 255.0f, true, false},
        {"red 14/255, plain: over 0.05", {119, 100, 100}, 14.0f / 255.0f, false, true},
        {"green 20/255, predicated: under 0.1", {100, 125, 100}, 20.0f / 255.0f, true, false},
        {"green 29/255, predicated: over 0.1", {100, 135, 100}, 29.0f / 255.0f, true, true},
        {"green 20/255, plain: over 0.05", {100, 125, 100}, 20.0f / 255.0f, false, true},
        {"green 8/255, plain: under 0.05", {100, 111, 100}, 8.0f / 255.0f, false, false},
    };
    renderer().lightingEnabled = false;
    renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::SMAA;
    placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        objects.clear();
        addWall({100, 100, 100}, 10.0f, {-10.0f, 0.0f});
        addWall(c.right, 10.0f, {10.0f, 0.0f});
        renderer().smaa.predication = c.predication;
        renderFrame();

        const Texel left = readTarget(GBufferType::Diffuse, WIDTH / 4, HEIGHT / 2);
        const Texel right = readTarget(GBufferType::Diffuse, 3 * WIDTH / 4, HEIGHT / 2);
        ASSERT_NEAR(std::max({right.r - left.r, right.g - left.g, right.b - left.b}), c.step, 0.5f / 255.0f);

        const std::vector<Texel> edges = readTargetImage(GBufferType::Lighting);
        int leftEdges = 0, topEdges = 0, written = 0;
        for (const Texel& t : edges) {
            if (t.r > 0.5f) ++leftEdges;
            if (t.g > 0.5f) ++topEdges;
            if (t.r > 0.0f || t.g > 0.0f) ++written;
        }
        EXPECT_EQ(topEdges, 0);
        EXPECT_EQ(written, leftEdges) << "the target was cleared before the edges went in";
        // The stencil marks exactly the edge pixels, for the weights pass.
        const std::vector<std::uint8_t> stencil = readStencil();
        EXPECT_EQ(std::count(stencil.begin(), stencil.end(), std::uint8_t{1}), c.edge ? static_cast<long>(HEIGHT) : 0L);
        EXPECT_EQ(std::count(stencil.begin(), stencil.end(), std::uint8_t{0}),
                  static_cast<long>(WIDTH * HEIGHT) - (c.edge ? static_cast<long>(HEIGHT) : 0L));
        if (c.edge)
            EXPECT_EQ(leftEdges, static_cast<int>(HEIGHT)) << "one edge pixel a row";
        else
            EXPECT_EQ(leftEdges, 0);
    }
}

} // namespace
