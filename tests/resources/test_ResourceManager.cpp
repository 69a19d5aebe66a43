#include "core/EventManager.h"
#include "ecs/Scene.h"
#include "resources/ResourceManager.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

struct Named : EngineResource {
    explicit Named(const std::string& name) : EngineResource(name) {}
};
struct OtherNamed : EngineResource {
    explicit OtherNamed(const std::string& name) : EngineResource(name) {}
};

} // namespace

TEST(ResourceManager, FindByNameTakesTheFirstMatchOfTheRightTypeExactly) {
    ResourceManager resources;
    auto* other = new OtherNamed("hull");
    auto* first = new Named("hull");
    auto* second = new Named("hull");
    auto* empty = new Named("");
    resources.addResource(other, ResourceType::Mesh);
    resources.addResource(first, ResourceType::Texture);
    resources.addResource(second, ResourceType::Texture);
    resources.addResource(empty, ResourceType::Texture);
    EXPECT_EQ(resources.findByName<Named>("hull"), first);
    EXPECT_EQ(resources.findByName<OtherNamed>("hull"), other);
    EXPECT_EQ(resources.findByName<Named>(""), empty);
    EXPECT_EQ(resources.findByName<Named>("Hull"), nullptr);
    EXPECT_EQ(resources.findByName<Named>("hul"), nullptr);
}

TEST(ResourceManager, ScenesAreFoundByNameAndIdInConstructionOrder) {
    epriv::EventManager events;
    ResourceManager resources;
    auto* a = new Scene("Tunnel");
    auto* b = new Scene("Tunnel");
    auto* c = new Scene("Menu");
    EXPECT_EQ(a->id(), 1u);
    EXPECT_EQ(c->id(), 3u);
    EXPECT_EQ(resources.getScene("Tunnel"), a);
    EXPECT_EQ(resources.getSceneByID(2), b);
    EXPECT_EQ(resources.getSceneByID(0), nullptr);
    EXPECT_EQ(resources.getSceneByID(4), nullptr);
    EXPECT_EQ(resources.getScene("tunnel"), nullptr);
}

TEST(ResourceManager, SettingAnUnknownSceneKeepsTheCurrentOne) {
    epriv::EventManager events;
    ResourceManager resources;
    auto* menu = new Scene("Menu");
    test::CaptureStdout capture;
    resources.setCurrentScene("Menu");
    resources.setCurrentScene("Nowhere");
    resources.setCurrentScene(static_cast<Scene*>(nullptr));
    EXPECT_EQ(resources.getCurrentScene(), menu);
    EXPECT_EQ(capture.text(), "---- Initial scene set to: Menu\n"
                              "---- Scene not found: Nowhere (the current scene stays)\n");
}
