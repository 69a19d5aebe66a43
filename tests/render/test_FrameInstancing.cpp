// Instanced drawing of the geometry stages: the same scene drawn with the plain instances of a
// mesh in instanced calls and one instance at a time gives the same geometry-buffer targets and
// the same final picture, bit for bit; instances with functors of their own keep their own draw
// in their place of the order.

#include "FrameFixture.h"

#include "ecs/MeshInstance.h"
#include "ecs/RenderGraph.h"
#include "render/BuiltinResources.h"

#include <GL/glew.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

using Engine::epriv::BuiltinMesh;
using Engine::epriv::GBufferType;

class FrameInstancing : public Engine::test::FrameTest {
protected:
    /// Every texel of a full-size geometry-buffer target as floats.
    static std::vector<float> readWhole(GBufferType buffer) {
        Engine::epriv::GBuffer& g = gbuffer();
        g.start(buffer, "RGBA", true);
        glReadBuffer(Engine::epriv::GBuffer::attachmentOf(buffer));
        std::vector<float> out(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_FLOAT, out.data());
        manager->bindFramebuffer(0);
        return out;
    }

    struct Pictures {
        std::vector<float> diffuse, normal, misc;
        std::vector<std::uint8_t> final;
    };
    Pictures renderWith(bool instancing) {
        renderer().instancing = instancing;
        renderFrame();
        renderer().instancing = true;
        return {readWhole(GBufferType::Diffuse), readWhole(GBufferType::Normal), readWhole(GBufferType::Misc),
                target->pixels()};
    }

    /// Counts the places where two read-backs differ.
    template <class T> static std::size_t differences(const std::vector<T>& a, const std::vector<T>& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
        return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }
};

struct Case {
    const char* name;
    std::uint32_t stage; // 0 unsorted, 1 sorted by distance
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FrameInstancingStages : public FrameInstancing, public ::testing::WithParamInterface<Case> {};

// Overlapping, half-transparent cubes (the geometry pass blends colour, so their order shows),
// turned, unevenly scaled and coloured one by one, far from the world's origin; one of them binds
// through a functor of its own and one is hidden.
TEST_P(FrameInstancingStages, InstancedAndOneByOneDrawTheSameTargets) {
    const std::uint32_t stage = GetParam().stage;
    const glm::vec3 far(5000.0f, -300.0f, 2000.0f);
    Engine::Mesh* cube = renderer().builtinMesh(BuiltinMesh::Cube);
    const Engine::Handle material = flatMaterial("Instanced");
    constexpr int COUNT = 40;
    const int withFunctor = 17;
    const int hidden = 23;
    std::vector<Engine::MeshInstance*> instances;
    for (int i = 0; i < COUNT; ++i) {
        const float x = static_cast<float>(i % 8) * 1.3f - 4.5f;
        const float y = static_cast<float>(i / 8) * 1.1f - 2.5f;
        const float z = -static_cast<float>((i * 7) % 5) * 0.6f;
        EntityWrapper& object = addModel(cube, far + glm::vec3(x, y, z), material);
        ComponentBody& body = *object.getComponent<ComponentBody>();
        body.setRotation(glm::angleAxis(0.3f * static_cast<float>(i), glm::normalize(glm::vec3(1.0f, 0.5f + i, 0.25f))));
        body.setScale(0.5f + 0.05f * static_cast<float>(i % 5), 0.7f, 0.4f + 0.1f * static_cast<float>(i % 3));
        ComponentModel& model = *object.getComponent<ComponentModel>();
        if (stage != 0) model.setRenderStage(0, stage);
        Engine::MeshInstance* instance = model.getMeshInstance(0);
        instance->color = glm::vec4(0.2f + 0.02f * i, 1.0f - 0.02f * i, 0.5f, i % 2 == 0 ? 1.0f : 0.5f);
        instance->godsRaysColor = glm::vec3(0.1f * (i % 4), 0.05f * (i % 7), 0.3f);
        instance->setPosition(glm::vec3(0.0f, 0.05f * (i % 3), 0.0f)); // the local matrix counts too
        instances.push_back(instance);
    }
    Engine::MeshInstance* own = instances[withFunctor];
    int ownBinds = 0;
    own->setCustomBindFunctor([own, &ownBinds] {
        ++ownBinds;
        own->bindUniforms(0.0);
    });
    instances[hidden]->visible = false;
    placeCamera(far + glm::vec3(0.0f, 0.0f, 9.0f), far);

    const Pictures instanced = renderWith(true);
    // The node drew in three steps: the run before the instance with a functor, that instance,
    // the run after it (less the hidden one).
    const Engine::epriv::RenderGraphMeshNode& node = *scene->renderGraph(stage)[0]->materialNodes[0]->meshNodes[0];
    ASSERT_EQ(node.steps.size(), 3u);
    EXPECT_EQ(node.steps[1].instance, own);
    EXPECT_EQ(node.records.size(), static_cast<std::size_t>(COUNT - 2));
    EXPECT_EQ(node.steps[0].count + node.steps[2].count, static_cast<std::uint32_t>(COUNT - 2));
    EXPECT_EQ(ownBinds, 1);

    const Pictures oneByOne = renderWith(false);
    EXPECT_EQ(ownBinds, 2);
    // Something was drawn: many texels are not the background colour.
    const glm::vec3 background = scene->getBackgroundColor();
    std::size_t covered = 0;
    for (std::size_t i = 0; i < oneByOne.diffuse.size(); i += 4)
        covered += glm::vec3(oneByOne.diffuse[i], oneByOne.diffuse[i + 1], oneByOne.diffuse[i + 2]) != background ? 1 : 0;
    EXPECT_GT(covered, static_cast<std::size_t>(WIDTH * HEIGHT / 10));

    EXPECT_EQ(differences(instanced.diffuse, oneByOne.diffuse), 0u);
    EXPECT_EQ(differences(instanced.normal, oneByOne.normal), 0u);
    EXPECT_EQ(differences(instanced.misc, oneByOne.misc), 0u);
    EXPECT_EQ(differences(instanced.final, oneByOne.final), 0u);
}

// Switched off, nothing is prepared: every instance binds on its own.
TEST_P(FrameInstancingStages, SwitchedOffEveryInstanceDrawsOnItsOwn) {
    Engine::Mesh* cube = renderer().builtinMesh(BuiltinMesh::Cube);
    const Engine::Handle material = flatMaterial("InstancedOff");
    for (const float x : {0.0f, 1.5f})
        addModel(cube, {x, 0.0f, 0.0f}, material).getComponent<ComponentModel>()->setRenderStage(0, GetParam().stage);
    placeCamera({0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f});
    Engine::epriv::RenderGraphMeshNode& node =
        *scene->renderGraph(GetParam().stage)[0]->materialNodes[0]->meshNodes[0];
    renderer().instancing = false;
    renderFrame();
    renderer().instancing = true;
    EXPECT_TRUE(node.steps.empty());
    renderFrame();
    ASSERT_EQ(node.steps.size(), 1u);
    EXPECT_EQ(node.steps[0].count, 2u);
}

INSTANTIATE_TEST_SUITE_P(Stages, FrameInstancingStages,
                         ::testing::Values(Case{"Unsorted", 0}, Case{"Sorted", 1}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
