#pragma once
// Shared set-up of the game's tests: a whole engine without window or OpenGL (managers, worker
// pool, resource table, physics world), meshes that exist only on the CPU, objects with a body
// and a model at chosen places, and key presses fed as window events.

#include "GameResources.h"

#include "engine/EngineCore.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentModel.h"
#include "ecs/EntityWrapper.h"
#include "resources/Mesh.h"
#include "resources/VertexData.h"

#include <SFML/Window/Event.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Game::test {

/// A game object with a plain body at `position` scaled by `scale` and, unless `mesh` is null,
/// a model of that mesh (no material). With `withBody` false it has no body.
class Prop : public EntityWrapper {
public:
    Prop(Engine::Scene& scene, Engine::Handle mesh, const glm::vec3& position, const glm::vec3& scale = glm::vec3(1.0f),
         bool withBody = true)
        : EntityWrapper(scene) {
        if (withBody) addComponent<ComponentBody>();
        if (!mesh.null()) addComponent<ComponentModel>(mesh, Engine::Handle());
        if (ComponentBody* body = getComponent<ComponentBody>()) {
            body->setPosition(position);
            body->setScale(scale); // after the model, so that its radius follows the scale
        }
    }
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : core(Engine::GameHooks{}, Engine::epriv::RunOptions{}) {
        core.physicsManager->setup();
        Game::resources = GameResources{};
    }
    ~EngineTest() override { Game::resources = GameResources{}; }

    /// A mesh of the eight corners of a box with these half extents, never uploaded: its radius
    /// is the largest half extent. The resource table owns it.
    Engine::Handle boxMesh(const glm::vec3& half) {
        auto* mesh = new Engine::Mesh();
        auto data = std::make_unique<Engine::VertexData>(Engine::VertexDataPositionsOnly);
        std::vector<glm::vec3> corners;
        for (const float x : {-half.x, half.x})
            for (const float y : {-half.y, half.y})
                for (const float z : {-half.z, half.z}) corners.emplace_back(x, y, z);
        data->setData(0, corners);
        mesh->setVertexData(std::move(data));
        mesh->calculateRadius();
        return core.resourceManager.addResource(mesh, Engine::ResourceType::Mesh);
    }

    /// One logic update of the engine with `dt`: hotkeys, physics, the current scene, and the
    /// end-of-frame reset of the input state.
    void frame(double dt) { core.update(dt); }

    void press(sf::Keyboard::Key key) { core.eventManager.handleEvent(keyEvent(sf::Event::KeyPressed, key)); }
    void release(sf::Keyboard::Key key) { core.eventManager.handleEvent(keyEvent(sf::Event::KeyReleased, key)); }

    Engine::epriv::EngineCore core;

private:
    static sf::Event keyEvent(sf::Event::EventType type, sf::Keyboard::Key key) {
        sf::Event e{};
        e.type = type;
        e.key.code = key;
        return e;
    }
};

} // namespace Game::test
