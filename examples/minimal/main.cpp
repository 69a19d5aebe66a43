// The smallest program on the Quorvo engine: one scene, one cube, one light.
#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "ecs/SceneManager.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentModel.h"
#include "ecs/Scene.h"
#include "render/Renderer.h"
#include "render/lights/SunLight.h"
#include "resources/Material.h"
#include "resources/Texture.h"

#include <SFML/Graphics/Image.hpp>

// A scene is a world; the engine owns it, and it owns the objects it is made of.
class CubeScene : public Engine::Scene {
public:
    CubeScene() : Scene("Cube"), camera(60.0f, 4.0f / 3.0f, 0.1f, 100.0f, *this), light(2, 3, 4, *this), cube(*this) {
        const glm::vec3 eye(3.0f, 2.0f, 4.0f);
        camera.getComponent<ComponentBody>()->setPosition(eye);
        camera.getComponent<ComponentCamera>()->lookAt(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        setActiveCamera(camera);

        // A material whose colour is a texture of one orange pixel; the resource table owns both.
        Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;
        sf::Image pixel;
        pixel.create(1, 1, sf::Color(230, 120, 30));
        auto* texture = new Engine::Texture(pixel, "Orange", Engine::TextureFormat::SRGBA8);
        resources.addTexture(texture);
        const Engine::Handle orange = resources.addMaterial("Orange", "");
        resources.get<Engine::Material>(orange)->addMaterialComponent(texture, Engine::MaterialComponentType::Diffuse);

        cube.addComponent<ComponentBody>();
        cube.addComponent<ComponentModel>(Engine::epriv::Core::renderer->builtinMesh(Engine::epriv::BuiltinMesh::Cube),
                                          orange);
    }
    void update(const double& dt) override { cube.getComponent<ComponentBody>()->rotate(0.0f, float(dt) * 0.5f, 0.0f); }

private:
    Camera camera;
    SunLight light; // a light from a point, without falloff
    EntityWrapper cube;
};

int main(int argc, char* argv[]) {
    Engine::assetPathPrefix = QUORVO_ASSET_PREFIX; // where the engine's data/ is installed
    Engine::GameHooks hooks;
    hooks.initLogic = [] { Engine::epriv::Core::sceneManager->setCurrentScene(new CubeScene()); };
    return Engine::main(argc, argv, hooks); // the run flags (--frames=N, --screenshot=PATH, ...) work here too
}
