/*
 * Connects the game to the engine through plain functions that hooks() packs into one GameHooks
 * value. initResources() fills the shared Game::resources handles, and initLogic() builds the
 * scene, starts the ship's sound and creates the overlay. From then on update() turns key presses
 * into switches on the engine, window, renderer and overlay, and render() draws the overlay until
 * shutdown() deletes it. The functions pass nothing to each other directly: they meet in
 * Game::resources, the overlay pointer and the engine's Core pointers.
 */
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
#include "core/platform/WindowEvent.h"
#include "core/ThreadManager.h"
#include "render/Renderer.h"
#include "resources/Material.h"
#include "resources/Material.h"
#include "resources/ResourceManager.h"
#include "resources/Sound.h"
#include "ecs/ComponentModel.h"

#include <string>
#include <vector>

namespace Game {

namespace {

using Keyboard = Engine::epriv::platform::Keyboard;

// Keys reach the event manager as bare numbers (see pressedThisFrame and held), so the build stops
// here if the platform's number for a key used below changes.
static_assert(Keyboard::Space == 57 && Keyboard::Escape == 36 && Keyboard::F6 == 90);
static_assert(Keyboard::F7 == 91 && Keyboard::F8 == 92 && Keyboard::F9 == 93 && Keyboard::F10 == 94);
static_assert(Keyboard::X == 23 && Keyboard::LAlt == 39 && Keyboard::RAlt == 43);
static_assert(Keyboard::F5 == 89 && Keyboard::F11 == 95 && Keyboard::M == 12);

// The first mesh of a model file, or the null handle when the file gave none (the loader has
// already said why in one line).
Engine::Handle firstMesh(Engine::ResourceManager& resources, const std::string& file) {
    const std::vector<Engine::Handle> meshes = resources.loadMesh(Engine::assetPathPrefix + file);
    // front() on an empty list is undefined behaviour, hence the test; any further meshes in the
    // file are ignored.
    return meshes.empty() ? Engine::Handle() : meshes.front();
}

Engine::Handle material(Engine::ResourceManager& resources, const std::string& name, const std::string& diffuse,
                        const std::string& normal = "", const std::string& glow = "") {
    // An absent map has to stay an empty name. With the prefix "assets/", "a.dds" becomes
    // "assets/a.dds" but "" stays ""; prefixing it too would pass a folder off as a texture.
    const auto path = [](const std::string& file) { return file.empty() ? file : Engine::assetPathPrefix + file; };
    return resources.addMaterial(name, path(diffuse), path(normal), path(glow), "");
}

// Flare and effect materials light themselves.
void makeShadeless(Engine::ResourceManager& resources, Engine::Handle handle) {
    if (Engine::Material* m = resources.get<Engine::Material>(handle)) m->setShadeless(true);
}

// For switches, which must flip once per press; with held() they would flip again on every frame
// the key stays down.
bool pressedThisFrame(Engine::epriv::EventManager& events, Keyboard::Key key) {
    return events.isKeyDownOnce(static_cast<std::uint32_t>(key));
}

bool held(Engine::epriv::EventManager& events, Keyboard::Key key) {
    return events.isKeyDown(static_cast<std::uint32_t>(key));
}

void setAntiAliasing(Engine::epriv::Renderer& renderer, Engine::epriv::AntiAliasingAlgorithm algorithm) {
    if (renderer.antiAliasingAlgorithm != algorithm) renderer.antiAliasingAlgorithm = algorithm;
}

} // namespace

void initResources() {
    // Set before the first load, because firstMesh(), material() and the addSound calls each put
    // this prefix in front of their file names.
    Engine::assetPathPrefix = "";
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;

    GameResources& r = Game::resources;
    // A file that gives no mesh leaves a null handle and loading carries on, so code that uses
    // these four handles has to expect one.
    r.shipMesh = firstMesh(resources, "data/Models/dreadnaught.objcc");
    r.tunnelMesh = firstMesh(resources, "data/Models/quorvoTunnel.objcc");
    r.ribbon1Mesh = firstMesh(resources, "data/Models/ribbon1.objcc");
    r.ribbon2Mesh = firstMesh(resources, "data/Models/ribbon2.objcc");
    // The meshes are complete before any material is made.
    Engine::epriv::Core::threadManager->waitForAll();

    // Plain trilinear filtering: extra anisotropic samples cost a software rasteriser most of the
    // frame where the ship's hull turns away from the camera.
    Engine::Material::textureAnisotropy = 1.0f;

    // The ship is the one material here with normal and glow maps. It and the two crosshairs keep
    // their default shading; the five after them go through makeShadeless().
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
    // material() takes a glow map but no glow strength, so the strength is set on the finished
    // object.
    if (Engine::Material* m = resources.get<Engine::Material>(r.quorvoC)) m->setGlow(0.2f);
    r.quorvoD = material(resources, "Quorvo_D", "data/Textures/Effects/quorvo_d.dds");
    makeShadeless(resources, r.quorvoD);

    // Decoded on the workers, which the engine waits for before the scene is built.
    r.engineHum = resources.addSound(Engine::assetPathPrefix + "data/Sounds/engine_hum.wav", Engine::SoundLoading::Decoded);
    r.whoosh = resources.addSound(Engine::assetPathPrefix + "data/Sounds/whoosh.flac", Engine::SoundLoading::Decoded);
    // Unlike the two sounds above, this one asks to be streamed rather than decoded up front.
    r.ambient = resources.addSound(Engine::assetPathPrefix + "data/Sounds/ambient.ogg", Engine::SoundLoading::Streamed);
}

void initLogic() {
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;
    if (Engine::EngineWindow* window = resources.getWindow()) {
        if (!window->isMouseCursorGrabbed()) window->setMouseCursorGrabbed(true);
        if (window->isMouseCursorVisible()) window->setMouseCursorVisible(false);
        // With repeat off, a key held down sends one press event instead of a series of them.
        window->setKeyRepeatEnabled(false);
    }
    auto* space = new QuorvoSpace(); // enters the scene list, which owns it
    // The scene is chosen by name, so it must already have been constructed, and thereby listed,
    // at this point.
    Engine::epriv::Core::sceneManager->setCurrentScene("QuorvoSpace");
    if (space->ship != nullptr) {
        // The ship's model radius gives the sound its scale. A ship without a model counts as
        // radius 1, and without a ship sound::start() is not called at all.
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
    if (pressedThisFrame(events, Keyboard::Space)) Engine::pause(!Engine::paused());
    // Escape is read as held, not as a fresh press: stopping is no toggle, so asking again on
    // later frames does not undo it.
    if (events.isKeyDown(static_cast<std::uint32_t>(Keyboard::Escape))) Engine::stop();
    if (pressedThisFrame(events, Keyboard::F6))
        if (Engine::EngineWindow* window = Engine::epriv::Core::resourceManager->getWindow())
            window->setFullscreen(!window->isFullscreen());
    if (pressedThisFrame(events, Keyboard::F5))
        if (Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer)
            renderer->drawPhysicsDebug = !renderer->drawPhysicsDebug;
    // Anti-aliasing, SSAO and the timing report.
    if (Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer) {
        using Engine::epriv::AntiAliasingAlgorithm;
        // The three keys are tested in turn and the last match wins: F7 and F9 pressed in the same
        // frame end on FXAA.
        if (pressedThisFrame(events, Keyboard::F7)) setAntiAliasing(*renderer, AntiAliasingAlgorithm::None);
        if (pressedThisFrame(events, Keyboard::F8)) setAntiAliasing(*renderer, AntiAliasingAlgorithm::SMAA);
        if (pressedThisFrame(events, Keyboard::F9)) setAntiAliasing(*renderer, AntiAliasingAlgorithm::FXAA);
        if (pressedThisFrame(events, Keyboard::F10)) renderer->ssao.enabled = !renderer->ssao.enabled;
    }
    // Only X has to be a fresh press; Alt just has to be down at that moment. Holding Alt and
    // tapping X toggles the report, while pressing Alt with X already down does nothing.
    if (pressedThisFrame(events, Keyboard::X) &&
        (held(events, Keyboard::LAlt) || held(events, Keyboard::RAlt)) && overlay != nullptr)
        overlay->shown = !overlay->shown;
    if (pressedThisFrame(events, Keyboard::M)) sound::toggleMute();
    // The GPU time of each pass under the timing report.
    if (pressedThisFrame(events, Keyboard::F11) && overlay != nullptr)
        overlay->setProfileShown(!overlay->profileShown);
}

void render() {
    // True before initLogic() has created the overlay and again after shutdown().
    if (overlay == nullptr) return;
    if (const Engine::EngineWindow* window = Engine::epriv::Core::resourceManager->getWindow())
        overlay->render(window->getSize().y);
}

void shutdown() {
    delete overlay;
    // Clearing the pointer keeps the null checks in update() and render() valid after the
    // deletion, and makes a second shutdown() harmless.
    overlay = nullptr;
}

Engine::GameHooks hooks() {
    // The functions are matched by position. Four of them take no arguments and return nothing, so
    // the compiler may not notice if two of those are swapped.
    return Engine::GameHooks{initResources, initLogic, update, render, shutdown, "Quorvo Space", {}};
}

} // namespace Game
