/*
 * Drives the viewer through the engine's hooks: the model and font load first, then the scene is
 * built from the meshes that can be shown, and after that every frame handles keys and draws two
 * lines of text. The handles stored by the resource step are what the logic step resolves, so the
 * two must run in that order. A model that can't be shown, or an unknown animation name, stores a
 * message and an exit code and stops the engine with the scene pointer still null, which the
 * per-frame code allows for. Display toggles live in the renderer itself, and the text reads them
 * back from there.
 */
#include "ViewerApp.h"

#include "OrbitCamera.h"
#include "ViewerEnvironment.h"
#include "ViewerScene.h"

#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "ecs/SceneManager.h"
#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "render/RenderText.h"
#include "render/Renderer.h"
#include "render/Skybox.h"
#include "resources/Font.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "resources/VertexData.h"

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <filesystem>

namespace Viewer {

namespace {

using Engine::epriv::AntiAliasingAlgorithm;

bool pressed(Engine::epriv::EventManager& events, sf::Keyboard::Key key) {
    return events.isKeyDownOnce(static_cast<std::uint32_t>(key));
}

const char* antiAliasingName(AntiAliasingAlgorithm algorithm) {
    switch (algorithm) {
    case AntiAliasingAlgorithm::None: return "none";
    case AntiAliasingAlgorithm::FXAA: return "FXAA";
    case AntiAliasingAlgorithm::SMAA: return "SMAA";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new enumerator lacks a name here.
    return "?";
}

const char* toneMappingName(ToneMapping mapping) {
    switch (mapping) {
    case ToneMapping::Neutral: return "neutral";
    case ToneMapping::Reinhard: return "reinhard";
    case ToneMapping::Filmic: return "filmic";
    case ToneMapping::Uncharted: return "uncharted";
    case ToneMapping::None: return "none";
    case ToneMapping::Designed: return "designed";
    }
    return "?";
}

// A mesh the engine could load: uploaded, with vertices to draw.
bool drawable(const Engine::Mesh* mesh) {
    // A null mesh yields null data, so the test of data below also guards the call through mesh.
    const Engine::VertexData* data = mesh ? mesh->getVertexData() : nullptr;
    return data != nullptr && mesh->isLoaded() && !data->counts.empty() && data->counts[0] > 0 &&
           !data->indices.empty();
}

// A loaded mesh with at least one triangle that covers some area: lines and points drawn as
// triangles (all corners in a row) show nothing.
bool hasArea(const Engine::Mesh& mesh) {
    // Dereferences the vertex data unchecked, so call this only for a mesh that passed drawable.
    const Engine::VertexData& data = *mesh.getVertexData();
    const std::vector<glm::vec3> points = data.getPositions();
    // Adding to i rather than subtracting from the unsigned size avoids wrap-around for fewer than
    // two indices. Leftover indices are ignored: with 7, i takes 0 and 3, then 6 + 2 fails the
    // test.
    for (std::size_t i = 0; i + 2 < data.indices.size(); i += 3) {
        // An index past the positions would read outside the vector, so that triangle is passed
        // over and the search goes on.
        if (data.indices[i] >= points.size() || data.indices[i + 1] >= points.size() || data.indices[i + 2] >= points.size())
            continue;
        const glm::vec3& a = points[data.indices[i]];
        // The cross product's length is twice the triangle's area. Corners (0,0,0), (1,0,0),
        // (2,0,0) give zero, while moving the last to (0,1,0) gives (0,0,1) and a squared length
        // of 1. A NaN corner fails the comparison and doesn't count as area.
        const glm::vec3 normal = glm::cross(points[data.indices[i + 1]] - a, points[data.indices[i + 2]] - a);
        if (glm::dot(normal, normal) > 0.0f) return true;
    }
    return false;
}

} // namespace

ViewerApp::ViewerApp(ViewerOptions options, std::string assetPrefix)
    : m_Options(std::move(options)), m_AssetPrefix(std::move(assetPrefix)) {}

// The callbacks capture this, so the ViewerApp must stay alive and at the same address for as long
// as the engine may call them.
Engine::GameHooks ViewerApp::hooks() {
    Engine::GameHooks hooks;
    hooks.initResources = [this] { initResources(); };
    hooks.initLogic = [this] { initLogic(); };
    hooks.update = [this](const double& dt) { update(dt); };
    hooks.render = [this] { render(); };
    hooks.options = ViewerOptions::options();
    return hooks;
}

// The material handles are requested only when materials are imported. Otherwise that list stays
// empty and initLogic pairs each mesh with a null material, which selects the shared surface.
void ViewerApp::initResources() {
    Engine::assetPathPrefix = m_AssetPrefix;
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;
    // The model path is the user's, relative to the working directory, not an engine asset.
    m_MeshHandles = resources.loadMesh(m_Options.model, 0.0005f, m_Options.importMaterials ? &m_MaterialHandles : nullptr);

    // The unique_ptr keeps ownership until the resource table returns a valid handle. If it
    // returns a null one, the font is deleted here, m_Font isn't set, and render draws no text.
    auto font = std::make_unique<Engine::Font>(m_AssetPrefix + FONT_FILE);
    if (!resources.addResource(font.get(), Engine::ResourceType::Font).null()) m_Font = font.release();
}

void ViewerApp::fail(int code, const std::string& line) {
    m_Failure = line;
    m_ExitCode = code;
    Engine::stop(); // before the first frame
}

void ViewerApp::initLogic() {
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;
    std::vector<Engine::Material*> meshMaterials;
    bool flatOnly = false;
    // Both lists grow together, so they stay parallel even when handles are skipped. If the second
    // of three meshes isn't drawable, entry 1 of each list belongs to handle 2.
    for (std::size_t i = 0; i < m_MeshHandles.size(); ++i) {
        Engine::Mesh* mesh = resources.get<Engine::Mesh>(m_MeshHandles[i]);
        if (!drawable(mesh)) continue;
        if (!hasArea(*mesh)) {
            flatOnly = true;
            continue;
        }
        m_Meshes.push_back(mesh);
        meshMaterials.push_back(i < m_MaterialHandles.size() ? resources.get<Engine::Material>(m_MaterialHandles[i]) : nullptr);
    }
    // This has to precede the general message, whose condition is also true here. The flag matters
    // only when nothing was kept: one flat mesh beside a solid one is just dropped.
    if (m_Meshes.empty() && flatOnly)
        return fail(1, m_Options.model + ": no triangle of the model covers any area (only lines or points)");
    if (m_Meshes.empty()) return fail(1, m_Options.model + ": no mesh of the model could be loaded");

    // Counts and animation names come from the kept meshes only, so an animation found solely in a
    // skipped mesh is reported as missing.
    ModelInfo info = ModelInfo::of(m_Meshes);
    if (!m_Options.animation.empty() && !info.hasAnimation(m_Options.animation)) {
        std::string known;
        // The inner parentheses make a std::string first, since two character pointers can't be
        // added. Names "run" and "walk" become 'run', 'walk'.
        for (const std::string& name : info.animations) known += (known.empty() ? "" : ", ") + ("'" + name + "'");
        return fail(2, m_Options.model + " has no animation '" + m_Options.animation + "' (" +
                           (known.empty() ? std::string("it has none") : "it has " + known) + ")");
    }

    // Stays in use when there is no window or one of its sides is 0, which also avoids dividing by
    // zero.
    float aspectRatio = 4.0f / 3.0f;
    if (Engine::EngineWindow* window = resources.getWindow()) {
        window->getSFMLHandle().setTitle("Quorvo Viewer - " + std::filesystem::path(m_Options.model).filename().string());
        const sf::Vector2u size = window->getSize();
        if (size.x > 0 && size.y > 0) aspectRatio = static_cast<float>(size.x) / static_cast<float>(size.y);
        window->setKeyRepeatEnabled(false);
        // Like the game: the engine brings the cursor back to the centre every frame, so it
        // is hidden and kept in the window; a drag still turns the camera.
        window->setMouseCursorVisible(false);
        window->setMouseCursorGrabbed(true);
    }

    // The info is moved away here, after its last use in this function. m_Scene is a plain pointer
    // for later calls and must not be deleted through this class.
    m_Scene = new ViewerScene(m_Meshes, makeSurfaceMaterial(), std::move(info), m_Options.animation, aspectRatio,
                              std::move(meshMaterials));
    Engine::epriv::Core::sceneManager->setCurrentScene(m_Scene); // the scene list owns it
    // Must agree with the pipeline choice in configureColour, because the background and the sky's
    // face encoding both follow from it.
    const bool linear = m_Options.toneMapping != ToneMapping::Designed;
    if (Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer) configureColour(*renderer, m_Options);
    m_Scene->useBackgroundFor(linear);
    std::unique_ptr<Engine::Skybox> sky = ViewerEnvironment::make(
        m_Options.environment, linear ? Engine::Skybox::FaceEncoding::SRGB : Engine::Skybox::FaceEncoding::Raw);
    // Automatic leaves the skybox's own setting alone. This must happen before the move below,
    // which empties sky.
    if (sky && m_Options.background != Background::Automatic)
        sky->setBackgroundShown(m_Options.background == Background::Environment);
    m_Scene->setSkybox(std::move(sky));

    // --physics-debug starts with the physics lines drawn, as in the game.
    if (Engine::epriv::Core::engine && Engine::epriv::Core::engine->options.physicsDebug)
        Engine::epriv::Core::renderer->drawPhysicsDebug = true;
}

void ViewerApp::configureColour(Engine::epriv::Renderer& renderer, const ViewerOptions& options) {
    if (options.toneMapping == ToneMapping::Designed) {
        renderer.colorPipeline = Engine::ColorPipeline::Designed;
        // Starting from fresh defaults keeps the multiplication below from piling up if this is
        // called again. The linear path assigns the exposure instead, so it needs no reset.
        renderer.hdr = Engine::HDRSettings{};
        renderer.hdr.exposure *= Engine::exposureFromEV(options.exposure);
        return;
    }
    renderer.colorPipeline = Engine::ColorPipeline::Linear;
    renderer.hdr.enabled = options.toneMapping != ToneMapping::None;
    renderer.hdr.exposure = Engine::exposureFromEV(options.exposure);
    switch (options.toneMapping) {
    case ToneMapping::Reinhard: renderer.hdr.algorithm = Engine::HDRToneMapAlgorithm::Reinhard; break;
    case ToneMapping::Filmic: renderer.hdr.algorithm = Engine::HDRToneMapAlgorithm::Filmic; break;
    case ToneMapping::Uncharted: renderer.hdr.algorithm = Engine::HDRToneMapAlgorithm::Uncharted; break;
    // Covers Neutral and also None, where the algorithm is set although HDR was disabled above.
    // Designed has already returned.
    default: renderer.hdr.algorithm = Engine::HDRToneMapAlgorithm::Neutral; break;
    }
}

Engine::Material* ViewerApp::makeSurfaceMaterial() {
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;
    // Meshes without a material of their own (or with --import-materials=off) get one matte
    // surface, a texture of one colour.
    sf::Image pixel;
    pixel.create(2, 2, sf::Color(SURFACE[0], SURFACE[1], SURFACE[2]));
    // The sRGB format makes OpenGL convert the colour bytes to linear values when the texture is
    // sampled.
    auto texture = std::make_unique<Engine::Texture>(pixel, "ViewerSurface", GL_TEXTURE_2D, false, GL_SRGB8_ALPHA8);
    Engine::Texture* surface = texture.get();
    // If the table refuses the texture, the unique_ptr destroys it on return, so the raw pointer
    // is cleared to keep the material from holding a dangling one.
    if (resources.addTexture(surface).null()) surface = nullptr;
    else texture.release();

    Engine::Material* material = resources.get<Engine::Material>(resources.addMaterial("ViewerSurface", ""));
    if (material != nullptr) {
        material->addMaterialComponent(surface, Engine::MaterialComponentType::Diffuse);
        material->setSmoothness(0.45f);
    }
    return material;
}

void ViewerApp::update(const double&) {
    Engine::epriv::EventManager& events = *Engine::epriv::Core::eventManager;
    Engine::epriv::Renderer& renderer = *Engine::epriv::Core::renderer;
    // Stopping doesn't leave the function, so the other keys are still handled in this call.
    if (events.isKeyDown(static_cast<std::uint32_t>(sf::Keyboard::Escape))) Engine::stop();
    if (pressed(events, sf::Keyboard::F5)) renderer.drawPhysicsDebug = !renderer.drawPhysicsDebug;
    if (pressed(events, sf::Keyboard::F6))
        if (Engine::EngineWindow* window = Engine::epriv::Core::resourceManager->getWindow())
            window->setFullscreen(!window->isFullscreen());
    if (pressed(events, sf::Keyboard::F7)) renderer.antiAliasingAlgorithm = AntiAliasingAlgorithm::None;
    if (pressed(events, sf::Keyboard::F8)) renderer.antiAliasingAlgorithm = AntiAliasingAlgorithm::SMAA;
    if (pressed(events, sf::Keyboard::F9)) renderer.antiAliasingAlgorithm = AntiAliasingAlgorithm::FXAA;
    if (pressed(events, sf::Keyboard::F10)) renderer.ssao.enabled = !renderer.ssao.enabled;
    // The renderer and window keys above work without a scene; the ones below need it.
    if (m_Scene == nullptr) return;
    if (pressed(events, sf::Keyboard::N)) m_Scene->playNext();
    if (pressed(events, sf::Keyboard::R)) m_Scene->camera().reset();
}

std::string ViewerApp::modelLine() const {
    const std::string name = std::filesystem::path(m_Options.model).filename().string();
    if (m_Scene == nullptr) return name;
    return m_Scene->info().describe(name, m_Scene->playing());
}

// Tone mapping is read from the options, which no key here changes. The other settings come from
// the renderer, so a toggle shows the next time the text is drawn.
std::string ViewerApp::settingsLine() const {
    const Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer;
    if (renderer == nullptr) return "";
    return std::string("tone mapping: ") + toneMappingName(m_Options.toneMapping) + ", anti-aliasing: " +
           antiAliasingName(renderer->antiAliasingAlgorithm) +
           ", SSAO: " + (renderer->ssao.enabled ? "on" : "off") +
           ", physics lines: " + (renderer->drawPhysicsDebug ? "on" : "off") +
           "   [drag, wheel, N, R, F5-F10, Esc]";
}

void ViewerApp::render() {
    if (m_Font == nullptr || !m_Font->isLoaded()) return;
    const Engine::EngineWindow* window = Engine::epriv::Core::resourceManager->getWindow();
    if (window == nullptr) return;
    // Read on every call, so the text follows a resized window. The scale is the width over 1700
    // within limits: 850 pixels give 0.5, anything under 510 stays at 0.3 and anything over 1020
    // at 0.6.
    const sf::Vector2u size = window->getSize();
    // Small windows get smaller letters; the model line should fit the width.
    const float scale = std::clamp(static_cast<float>(size.x) / 1700.0f, 0.3f, 0.6f);
    const glm::vec2 at(8.0f, static_cast<float>(size.y) - 8.0f);
    Engine::renderText(*m_Font, modelLine() + "\n" + settingsLine(), at, glm::vec4(0.92f, 0.92f, 0.88f, 1.0f),
                       glm::vec2(scale));
}

} // namespace Viewer
