// A skinned, animated model through the whole frame on llvmpipe: the running figure of Debian's
// assimp-testmodels ("Testwuson.X", nobody here made it) drawn at two times of its run. The
// pictures must differ where the figure moved and nowhere else: every pixel outside both
// silhouettes (skinned on the CPU with the same bone matrices, projected with the camera and
// rasterised, then widened by a pixel and a half) stays the background.
#include "render/FrameFixture.h"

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

    std::unique_ptr<Engine::Mesh> mesh;
    std::array<bool, 3> saved{};
};

} // namespace

TEST_F(SkinnedFrame, TwoTimesOfTheRunDifferWhereTheFigureMovedAndNowhereElse) {
    if (!loadFigure()) GTEST_SKIP() << kFigure << " missing: install assimp-testmodels";
    const Engine::Handle skin = flatMaterial("Skin", sf::Color(230, 200, 90));
    scene->setBackgroundColor(0.1f, 0.2f, 0.4f);
    EntityWrapper& figure = addModel(mesh.get(), glm::vec3(0.0f), skin);
    Engine::MeshInstance& instance = *figure.getComponent<ComponentModel>()->getMeshInstance(0);
    // The figure stands along z in its file; the camera looks at its side from +x.
    const std::vector<glm::vec3> points = mesh->getVertexData()->getData<glm::vec3>(0);
    glm::vec3 low(1e9f), high(-1e9f);
    for (const glm::vec3& p : points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    const glm::vec3 centre = 0.5f * (low + high);
    const glm::vec3 eye = centre + glm::vec3(1.4f * (high.z - low.z), 0.0f, 0.0f);
    placeCamera(eye, centre, glm::vec3(0.0f, 0.0f, 1.0f));
    // A sun above and behind the camera: the skinned normals shade the figure.
    SunLight sun(eye.x, eye.y + 2.0f, eye.z + 4.0f, *scene);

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
