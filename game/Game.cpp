#include "Game.h"

#include "GameResources.h"
#include "Overlay.h"
#include "GameSound.h"
#include "QuorvoSpace.h"
#include "Ship.h"

#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "ecs/SceneManager.h"
#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "core/ThreadManager.h"
#include "render/Renderer.h"
#include "resources/Material.h"
#include "resources/Material.h"
#include "resources/ResourceManager.h"
#include "resources/Sound.h"
#include "ecs/ComponentModel.h"

#include <SFML/Window/Keyboard.hpp>

#include <string>
#include <vector>

namespace Game {

namespace {

static_assert(sf::Keyboard::Space == 57 && sf::Keyboard::Escape == 36 && sf::Keyboard::F6 == 90);
static_assert(sf::Keyboard::F7 == 91 && sf::Keyboard::F8 == 92 && sf::Keyboard::F9 == 93 && sf::Keyboard::F10 == 94);
static_assert(sf::Keyboard::X == 23 && sf::Keyboard::LAlt == 39 && sf::Keyboard::RAlt == 43);
static_assert(sf::Keyboard::F5 == 89 && sf::Keyboard::F11 == 95 && sf::Keyboard::M == 12);

// The first mesh of a model file, or the null handle when the file gave none (the loader has
// already said why in one line).
Engine::Handle firstMesh(Engine::ResourceManager& resources, const std::string& file) {
    const std::vector<Engine::Handle> meshes = resources.loadMesh(Engine::assetPathPrefix + file);
    return meshes.empty() ? Engine::Handle() : meshes.front();
}

Engine::Handle material(Engine::ResourceManager& resources, const std::string& name, const std::string& diffuse,
                        const std::string& normal = "", const std::string& glow = "") {
    const auto path = [](const std::string& file) { return file.empty() ? file : Engine::assetPathPrefix + file; };
    return resources.addMaterial(name, path(diffuse), path(normal), path(glow), "");
}

// Flare and effect materials light themselves.
void makeShadeless(Engine::ResourceManager& resources, Engine::Handle handle) {
    if (Engine::Material* m = resources.get<Engine::Material>(handle)) m->setShadeless(true);
}

bool pressedThisFrame(Engine::epriv::EventManager& events, sf::Keyboard::Key key) {
    return events.isKeyDownOnce(static_cast<std::uint32_t>(key));
}

bool held(Engine::epriv::EventManager& events, sf::Keyboard::Key key) {
    return events.isKeyDown(static_cast<std::uint32_t>(key));
}

void setAntiAliasing(Engine::epriv::Renderer& renderer, Engine::epriv::AntiAliasingAlgorithm algorithm) {
    if (renderer.antiAliasingAlgorithm != algorithm) renderer.antiAliasingAlgorithm = algorithm;
}

} // namespace

void initResources() {
    Engine::assetPathPrefix = "";
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;

    GameResources& r = Game::resources;
    r.shipMesh = firstMesh(resources, "data/Models/dreadnaught.objcc");
    r.tunnelMesh = firstMesh(resources, "data/Models/quorvoTunnel.objcc");
    r.ribbon1Mesh = firstMesh(resources, "data/Models/ribbon1.objcc");
    r.ribbon2Mesh = firstMesh(resources, "data/Models/ribbon2.objcc");
    // The meshes are complete before any material is made.
    Engine::epriv::Core::threadManager->waitForAll();

    // Plain trilinear filtering: extra anisotropic samples cost a software rasteriser most of the
    // frame where the ship's hull turns away from the camera.
    Engine::Material::textureAnisotropy = 1.0f;

    r.dreadnaught = material(resources, "Dreadnaught", "data/Textures/dreadnaught.dds",
                             "data/Textures/dreadnaught_Normal.dds", "data/Textures/dreadnaught_Glow.dds");
    r.crosshair = material(resources, "Crosshair", "data/Textures/HUD/Crosshair.dds");
    r.crosshairArrow = material(resources, "CrosshairArrow", "data/Textures/HUD/CrosshairArrow.dds");
    r.sunFlare = material(resources, "SunFlare", "data/Textures/Skyboxes/StarFlare.dds");
    makeShadeless(resources, r.sunFlare);
    r.quorvoA = material(resources, "Quorvo_A", "data/Textures/Effects/quorvo_a.dds");
    makeShadeless(resources, r.quorvoA);
    r.quorvoB = material(resources, "Quorvo_B", "data/Textures/Effects/quorvo_b.dds");
    makeShadeless(resources, r.quorvoB);
    r.quorvoC = material(resources, "Quorvo_C", "data/Textures/Effects/quorvo_c.dds");
    makeShadeless(resources, r.quorvoC);
    if (Engine::Material* m = resources.get<Engine::Material>(r.quorvoC)) m->setGlow(0.2f);
    r.quorvoD = material(resources, "Quorvo_D", "data/Textures/Effects/quorvo_d.dds");
    makeShadeless(resources, r.quorvoD);

    // Decoded on the workers, which the engine waits for before the scene is built.
    r.engineHum = resources.addSound(Engine::assetPathPrefix + "data/Sounds/engine_hum.wav", Engine::SoundLoading::Decoded);
    r.whoosh = resources.addSound(Engine::assetPathPrefix + "data/Sounds/whoosh.flac", Engine::SoundLoading::Decoded);
    r.ambient = resources.addSound(Engine::assetPathPrefix + "data/Sounds/ambient.ogg", Engine::SoundLoading::Streamed);
}

void initLogic() {
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;
    if (Engine::EngineWindow* window = resources.getWindow()) {
        if (!window->isMouseCursorGrabbed()) window->setMouseCursorGrabbed(true);
        if (window->isMouseCursorVisible()) window->setMouseCursorVisible(false);
        window->setKeyRepeatEnabled(false);
    }
    auto* space = new QuorvoSpace(); // enters the scene list, which owns it
    Engine::epriv::Core::sceneManager->setCurrentScene("QuorvoSpace");
    if (space->ship != nullptr) {
        const ComponentModel* model = space->ship->getComponent<ComponentModel>();
        sound::start(space->ship->entity(), model ? model->radius() : 1.0f);
    }
    // --physics-debug starts with the physics wireframes drawn over the picture.
    if (Engine::epriv::Core::engine && Engine::epriv::Core::engine->options.physicsDebug)
        if (Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer) renderer->drawPhysicsDebug = true;
    // The timing report, and the two stages of the frame this game goes without.
    overlay = new Overlay();
    if (Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer) {
        renderer->hdr.enabled = false;
        renderer->godRays.enabled = false;
    }
}

void update(const double&) {
    Engine::epriv::EventManager& events = *Engine::epriv::Core::eventManager;
    if (pressedThisFrame(events, sf::Keyboard::Space)) Engine::pause(!Engine::paused());
    if (events.isKeyDown(static_cast<std::uint32_t>(sf::Keyboard::Escape))) Engine::stop();
    if (pressedThisFrame(events, sf::Keyboard::F6))
        if (Engine::EngineWindow* window = Engine::epriv::Core::resourceManager->getWindow())
            window->setFullscreen(!window->isFullscreen());
    if (pressedThisFrame(events, sf::Keyboard::F5))
        if (Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer)
            renderer->drawPhysicsDebug = !renderer->drawPhysicsDebug;
    // Anti-aliasing, SSAO and the timing report.
    if (Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer) {
        using Engine::epriv::AntiAliasingAlgorithm;
        if (pressedThisFrame(events, sf::Keyboard::F7)) setAntiAliasing(*renderer, AntiAliasingAlgorithm::None);
        if (pressedThisFrame(events, sf::Keyboard::F8)) setAntiAliasing(*renderer, AntiAliasingAlgorithm::SMAA);
        if (pressedThisFrame(events, sf::Keyboard::F9)) setAntiAliasing(*renderer, AntiAliasingAlgorithm::FXAA);
        if (pressedThisFrame(events, sf::Keyboard::F10)) renderer->ssao.enabled = !renderer->ssao.enabled;
    }
    if (pressedThisFrame(events, sf::Keyboard::X) &&
        (held(events, sf::Keyboard::LAlt) || held(events, sf::Keyboard::RAlt)) && overlay != nullptr)
        overlay->shown = !overlay->shown;
    if (pressedThisFrame(events, sf::Keyboard::M)) sound::toggleMute();
    // The GPU time of each pass under the timing report.
    if (pressedThisFrame(events, sf::Keyboard::F11) && overlay != nullptr)
        overlay->setProfileShown(!overlay->profileShown);
}

void render() {
    if (overlay == nullptr) return;
    if (const Engine::EngineWindow* window = Engine::epriv::Core::resourceManager->getWindow())
        overlay->render(window->getSize().y);
}

void shutdown() {
    delete overlay;
    overlay = nullptr;
}

Engine::GameHooks hooks() {
    return Engine::GameHooks{initResources, initLogic, update, render, shutdown, "Quorvo Space", {}};
}

} // namespace Game
