// A skinned, animated model through the whole frame on llvmpipe: the running figure of Debian's
// assimp-testmodels ("Testwuson.X", nobody here made it) drawn at two times of its run. The
// pictures must differ where the figure moved and nowhere else: every pixel outside both
// silhouettes (skinned on the CPU with the same bone matrices, projected with the camera and
// rasterised, then widened by a pixel and a half) stays the background.
//
// The geometry program leaves the bones out while no mesh drawn with it has a skeleton: a scene
// without one draws the same targets either way, and the figure brought into such a scene is
// skinned from its first frame on.
#include "render/FrameFixture.h"

#include "render/GeometryProgramInputs.h"
#include "render/lights/SunLight.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "ecs/MeshInstance.h"
#include "resources/MeshSkeleton.h"
#include "resources/ModelImporter.h"
#include "resources/VertexData.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kFigure = "/usr/share/assimp/models/X/Testwuson.X";
const char* const kRun = "Wuson_Run";

class SkinnedFrame : public Engine::test::FrameTest {
protected:
    void SetUp() override {
        // The geometry program only ever takes the bones in: each test starts from a renderer
        // of its own, whatever ran before it in this process.
        TearDownTestSuite();
        SetUpTestSuite();
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        // Effects that spread light past an object's outline (ambient occlusion, bloom, god
        // rays) would blur the edge of "where the mesh is"; they are tested elsewhere.
        saved = {renderer().ssao.enabled, renderer().bloom.enabled, renderer().godRays.enabled};
        renderer().ssao.enabled = false;
        renderer().bloom.enabled = false;
        renderer().godRays.enabled = false;
    }
    void TearDown() override {
        renderer().ssao.enabled = saved[0];
        renderer().bloom.enabled = saved[1];
        renderer().godRays.enabled = saved[2];
        sun.reset();
        objects.clear();
        if (mesh) {
            Engine::test::CaptureStdout quiet;
            mesh.reset();
        }
        FrameTest::TearDown();
    }

    /// Reads the figure into `mesh` and uploads it.
    bool loadFigure() {
        if (!std::filesystem::exists(kFigure)) return false;
        Engine::epriv::ModelImporter importer;
        std::string error;
        mesh = std::make_unique<Engine::Mesh>();
        EXPECT_TRUE(importer.open(kFigure, error)) << error;
        EXPECT_TRUE(importer.fill(0, *mesh, error)) << error;
        Engine::test::CaptureStdout quiet;
        mesh->load();
        return mesh->isLoaded() && mesh->getSkeleton() != nullptr;
    }

    /// Which pixels the mesh covers with the bone matrices of `seconds` into the run, widened by
    /// `margin` pixels.
    std::vector<bool> silhouette(double seconds, float margin) {
        Engine::MeshSkeleton& skeleton = *mesh->getSkeleton();
        std::vector<glm::mat4> bones;
        skeleton.boneTransforms(bones, kRun, seconds);
        const Engine::VertexData& data = *mesh->getVertexData();
        const std::vector<glm::vec3> points = data.getData<glm::vec3>(0);
        const ComponentCamera& lens = *camera->getComponent<ComponentCamera>();
        const glm::mat4 viewProjection = lens.projectionMatrix * lens.viewMatrix;
        std::vector<glm::vec2> screen(points.size());
        for (std::size_t v = 0; v < points.size(); ++v) {
            glm::mat4 skin(0.0f);
            for (int i = 0; i < 4; ++i)
                skin += skeleton.m_BoneWeights[v][i] * bones.at(static_cast<std::size_t>(skeleton.m_BoneIDs[v][i]));
            const glm::vec4 clip = viewProjection * (skin * glm::vec4(points[v], 1.0f));
            screen[v] = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(WIDTH, HEIGHT);
        }
        std::vector<bool> covered(static_cast<std::size_t>(WIDTH) * HEIGHT, false);
        for (std::size_t t = 0; t + 2 < data.indices.size(); t += 3) {
            const glm::vec2 a = screen[data.indices[t]], b = screen[data.indices[t + 1]], c = screen[data.indices[t + 2]];
            const auto cross = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {
                return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
            };
            const float area = cross(a, b, c);
            const glm::vec2 lo = glm::max(glm::min(a, glm::min(b, c)) - margin, glm::vec2(0.0f));
            const glm::vec2 hi = glm::min(glm::max(a, glm::max(b, c)) + margin, glm::vec2(WIDTH - 1, HEIGHT - 1));
            for (int y = static_cast<int>(lo.y); y <= static_cast<int>(hi.y); ++y) {
                for (int x = static_cast<int>(lo.x); x <= static_cast<int>(hi.x); ++x) {
                    const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    // Inside the triangle, or within `margin` of one of its edges.
                    const float w0 = cross(b, c, p), w1 = cross(c, a, p), w2 = cross(a, b, p);
                    bool inside = area != 0.0f && ((w0 >= 0 && w1 >= 0 && w2 >= 0) || (w0 <= 0 && w1 <= 0 && w2 <= 0));
                    for (const auto& [s, e] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
                        if (inside) break;
                        const glm::vec2 d = e - s;
                        const float along = glm::dot(d, d) > 0.0f ? std::clamp(glm::dot(p - s, d) / glm::dot(d, d), 0.0f, 1.0f) : 0.0f;
                        inside = glm::length(p - (s + along * d)) <= margin;
                    }
                    if (inside) covered[static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)] = true;
                }
            }
        }
        return covered;
    }

    /// Renders the figure at `seconds` into its run: an animation played from that time to that
    /// time once, so it is sampled there and leaves the queue in the same frame.
    std::vector<std::uint8_t> renderAt(Engine::MeshInstance& instance, float seconds) {
        EXPECT_NE(instance.queueAnimation(kRun, seconds, seconds, 1), 0u);
        renderFrame();
        EXPECT_TRUE(instance.animationQueue().empty());
        return target->pixels();
    }

    void save(const std::vector<std::uint8_t>& pixels, const std::string& name) const {
        // Kept for a look when QUORVO_KEEP_IMAGES names a folder.
        const char* folder = std::getenv("QUORVO_KEEP_IMAGES");
        if (folder == nullptr) return;
        sf::Image image;
        image.create(WIDTH, HEIGHT);
        for (unsigned y = 0; y < HEIGHT; ++y)
            for (unsigned x = 0; x < WIDTH; ++x) {
                const glm::vec4 c = pixel(pixels, x, y) * 255.0f;
                image.setPixel(x, HEIGHT - 1 - y, sf::Color(static_cast<sf::Uint8>(c.r), static_cast<sf::Uint8>(c.g),
                                                            static_cast<sf::Uint8>(c.b)));
            }
        image.saveToFile(std::string(folder) + "/" + name);
    }

    /// Adds the figure with a flat material and looks at its side from +x, lit by a sun above and
    /// behind the camera (the skinned normals shade it).
    Engine::MeshInstance& addFigureInView() {
        const Engine::Handle skin = flatMaterial("Skin", sf::Color(230, 200, 90));
        EntityWrapper& figure = addModel(mesh.get(), glm::vec3(0.0f), skin);
        // The figure stands along z in its file.
        const std::vector<glm::vec3> points = mesh->getVertexData()->getData<glm::vec3>(0);
        glm::vec3 low(1e9f), high(-1e9f);
        for (const glm::vec3& p : points) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        const glm::vec3 centre = 0.5f * (low + high);
        const glm::vec3 eye = centre + glm::vec3(1.4f * (high.z - low.z), 0.0f, 0.0f);
        placeCamera(eye, centre, glm::vec3(0.0f, 0.0f, 1.0f));
        sun = std::make_unique<SunLight>(eye.x, eye.y + 2.0f, eye.z + 4.0f, *scene);
        return *figure.getComponent<ComponentModel>()->getMeshInstance(0);
    }

    [[nodiscard]] static bool programHasBones() {
        return (renderer().geometryInputs() & Engine::GeometryProgramInputs::SKINNING) != 0;
    }

    std::unique_ptr<Engine::Mesh> mesh;
    std::unique_ptr<SunLight> sun;
    std::array<bool, 3> saved{};
};

} // namespace

TEST_F(SkinnedFrame, TwoTimesOfTheRunDifferWhereTheFigureMovedAndNowhereElse) {
    if (!loadFigure()) GTEST_SKIP() << kFigure << " missing: install assimp-testmodels";
    scene->setBackgroundColor(0.1f, 0.2f, 0.4f);
    Engine::MeshInstance& instance = addFigureInView();

    const double length = mesh->getSkeleton()->animationLength(kRun);
    const float first = 0.0f;
    const float later = static_cast<float>(0.5 * length);
    const std::vector<std::uint8_t> a = renderAt(instance, first);
    const std::vector<std::uint8_t> b = renderAt(instance, later);
    save(a, "skinned_first.png");
    save(b, "skinned_later.png");

    const float margin = 1.5f;
    const std::vector<bool> whereA = silhouette(first, margin);
    const std::vector<bool> whereB = silhouette(later, margin);
    const std::vector<bool> strictlyA = silhouette(first, 0.0f);
    const std::vector<bool> strictlyB = silhouette(later, 0.0f);
    std::size_t covered = 0, differing = 0, differingOutside = 0, movedAndChanged = 0;
    for (unsigned y = 0; y < HEIGHT; ++y) {
        for (unsigned x = 0; x < WIDTH; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * WIDTH + x;
            covered += strictlyA[i] ? 1 : 0;
            const glm::vec4 d = glm::abs(pixel(a, x, y) - pixel(b, x, y));
            const bool differs = std::max({d.r, d.g, d.b}) > 1.5f / 255.0f;
            differing += differs ? 1 : 0;
            if (!whereA[i] && !whereB[i]) {
                differingOutside += differs ? 1 : 0;
                EXPECT_NEAR(pixel(a, x, y).b, 0.4f, 2.0f / 255.0f) << "background at " << x << ", " << y;
            }
            // Covered in one pose and clear of the other: the figure left or reached it.
            if (strictlyA[i] != strictlyB[i] && !(whereA[i] && whereB[i])) movedAndChanged += differs ? 1 : 0;
        }
    }
    ASSERT_GT(covered, 300u) << "the figure is hardly in the picture";
    EXPECT_EQ(differingOutside, 0u);
    EXPECT_GT(differing, 100u);
    EXPECT_GT(movedAndChanged, 50u);
}

namespace {

/// The final picture and the geometry targets of the last frame, read back as floats.
struct FrameTargets {
    std::vector<std::uint8_t> picture;
    std::vector<float> diffuse, normal, misc;
};

/// How many values of two read-backs of one size differ.
template <typename T>
std::size_t differing(const std::vector<T>& a, const std::vector<T>& b) {
    std::size_t count = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) count += a[i] != b[i] ? 1 : 0;
    return count;
}

} // namespace

TEST_F(SkinnedFrame, SceneWithoutBonesDrawsTheSameTargetsAsTheProgramWithThem) {
    if (!std::filesystem::exists(kFigure)) GTEST_SKIP() << kFigure << " missing: install assimp-testmodels";
    // Turned cubes, half of them with a normal map (the bones would also move normals, binormals
    // and tangents), drawn instanced and one by one.
    sf::Image bumps;
    bumps.create(8, 8);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            bumps.setPixel(x, y, sf::Color(static_cast<sf::Uint8>(70 + 15 * x), static_cast<sf::Uint8>(200 - 12 * y),
                                           220));
    const std::string bumpsFile = tempDir() + "/Bumps.png";
    ASSERT_TRUE(bumps.saveToFile(bumpsFile));
    const std::string whiteFile = tempDir() + "/White.png";
    sf::Image white;
    white.create(4, 4, sf::Color::White);
    ASSERT_TRUE(white.saveToFile(whiteFile));
    const Engine::Handle bumpy = resources->addMaterial("Bumpy", whiteFile, bumpsFile);
    const Engine::Handle plain = flatMaterial("Plain", sf::Color(120, 200, 80));
    Engine::Mesh* cube = renderer().builtinMesh(Engine::epriv::BuiltinMesh::Cube);
    for (int i = 0; i < 4; ++i) {
        const float f = static_cast<float>(i);
        EntityWrapper& object = addModel(cube, glm::vec3(-3.0f + 2.0f * f, 0.5f * static_cast<float>(i % 2), 0.0f),
                                         i % 2 == 0 ? bumpy : plain);
        object.getComponent<ComponentBody>()->rotate(0.3f * (f + 1.0f), 0.7f, 0.2f * f);
    }
    placeCamera({0.0f, 1.0f, 7.0f}, {0.0f, 0.0f, 0.0f});
    SunLight light(2.0f, 5.0f, 6.0f, *scene);

    const auto readAll = [](Engine::epriv::GBufferType type) {
        std::vector<float> texels(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
        gbuffer().start(type, "RGBA", true);
        glReadBuffer(Engine::epriv::GBuffer::attachmentOf(type));
        glReadPixels(0, 0, static_cast<GLsizei>(WIDTH), static_cast<GLsizei>(HEIGHT), GL_RGBA, GL_FLOAT, texels.data());
        manager->bindFramebuffer(0);
        return texels;
    };
    const auto draw = [&](bool instanced) {
        renderer().instancing = instanced;
        renderFrame();
        // The geometry pass again: the later passes reuse its targets.
        renderer().geometryPass(gbuffer(), *scene, *camera);
        using Engine::epriv::GBufferType;
        return FrameTargets{target->pixels(), readAll(GBufferType::Diffuse), readAll(GBufferType::Normal),
                            readAll(GBufferType::Misc)};
    };
    const std::array<bool, 2> ways = {true, false};
    std::array<FrameTargets, 2> without;
    for (std::size_t i = 0; i < ways.size(); ++i) without[i] = draw(ways[i]);
    // Each test has a renderer of its own (SetUp): nothing has brought the bones in yet.
    ASSERT_FALSE(programHasBones()) << "a fresh renderer starts without the bones";

    // The figure behind the camera: never drawn, but its skeleton brings the bones in.
    ASSERT_TRUE(loadFigure());
    addModel(mesh.get(), glm::vec3(0.0f, 0.0f, 40.0f), plain);
    for (std::size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(ways[i] ? "instanced" : "one by one");
        const FrameTargets with = draw(ways[i]);
        ASSERT_TRUE(programHasBones());
        // Exactly the same values: the bones of an unanimated vertex are the identity.
        EXPECT_EQ(differing(with.picture, without[i].picture), 0u) << "picture";
        EXPECT_EQ(differing(with.diffuse, without[i].diffuse), 0u) << "Diffuse";
        EXPECT_EQ(differing(with.normal, without[i].normal), 0u) << "Normal";
        EXPECT_EQ(differing(with.misc, without[i].misc), 0u) << "Misc";
        // Not an empty frame: the cubes cover part of the picture.
        std::size_t lit = 0;
        for (std::size_t p = 0; p < with.picture.size(); p += 4) lit += with.picture[p + 1] > 100 ? 1 : 0;
        EXPECT_GT(lit, 500u);
    }
    renderer().instancing = true;
}

TEST_F(SkinnedFrame, FigureAddedToAFrameWithoutBonesIsSkinnedFromItsFirstFrame) {
    if (!loadFigure()) GTEST_SKIP() << kFigure << " missing: install assimp-testmodels";
    scene->setBackgroundColor(0.1f, 0.2f, 0.4f);
    renderFrame();
    renderFrame();
    ASSERT_FALSE(programHasBones()) << "a fresh renderer starts without the bones";

    Engine::MeshInstance& instance = addFigureInView();
    const float seconds = static_cast<float>(0.5 * mesh->getSkeleton()->animationLength(kRun));
    const std::vector<std::uint8_t> first = renderAt(instance, seconds);
    EXPECT_TRUE(programHasBones());
    // The same pose a frame later, long after the program took the bones in.
    const std::vector<std::uint8_t> later = renderAt(instance, seconds);
    save(first, "skinned_first_frame.png");
    EXPECT_EQ(differing(first, later), 0u);

    // Where the figure is, skinned on the CPU: covered inside its outline, the background
    // (within 2/255) everywhere outside it widened by a pixel and a half.
    const std::vector<bool> around = silhouette(seconds, 1.5f);
    const std::vector<bool> inside = silhouette(seconds, 0.0f);
    std::size_t covered = 0, drawnInside = 0, drawnOutside = 0;
    for (unsigned y = 0; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * WIDTH + x;
            const glm::vec4 d = glm::abs(pixel(first, x, y) - glm::vec4(0.1f, 0.2f, 0.4f, 0.0f));
            const bool background = std::max({d.r, d.g, d.b}) <= 2.0f / 255.0f;
            covered += inside[i] ? 1 : 0;
            drawnInside += inside[i] && !background ? 1 : 0;
            drawnOutside += !around[i] && !background ? 1 : 0;
        }
    ASSERT_GT(covered, 300u) << "the figure is hardly in the picture";
    EXPECT_EQ(drawnOutside, 0u);
    EXPECT_GT(static_cast<double>(drawnInside), 0.97 * static_cast<double>(covered));
}
