#include "engine/EngineCore.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "core/platform/ProcessClock.h"
#include "core/platform/StopSignals.h"
#include "ecs/Camera.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/Scene.h"
#include "physics/GLDebugDrawer.h"
#include "gl/GLObjectCensus.h"
#include "render/GBuffer.h"
#include "render/Renderer.h"

#include "core/platform/Image.h"

#include <glm/mat3x3.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>

namespace Engine::epriv {

namespace {

SoundOptions soundOptionsOf(const RunOptions& options) {
    SoundOptions sound;
    sound.enabled = !options.noSound;
    if (options.volume) sound.masterVolume = static_cast<float>(*options.volume) / 100.0f;
    return sound;
}

// The place of a game object's body, for the voices that follow it.
bool anchorPosition(std::uint32_t anchor, glm::vec3& position) {
    Entity entity(anchor & Entity::ID_MASK, (anchor >> 21) & Entity::SCENE_MASK);
    entity.versionID = (anchor >> 28) & Entity::VERSION_MASK;
    const ComponentBody* body = Engine::getComponent<ComponentBody>(entity);
    if (body == nullptr) return false;
    position = body->position();
    return true;
}

} // namespace

EngineCore::EngineCore(GameHooks gameHooks, RunOptions runOptions, unsigned width, unsigned height)
    : physicsManager(std::make_unique<PhysicsManager>()),
      soundManager(std::make_unique<SoundManager>(soundOptionsOf(runOptions))),
      renderManager(width, height),
      hooks(std::move(gameHooks)),
      options(std::move(runOptions)),
      viewWidth(width),
      viewHeight(height) {
    if (!options.inputScript.empty()) inputScript = InputScript::load(options.inputScript);
    soundManager->setAnchorResolver(anchorPosition);
    if (!options.soundLog.empty()) {
        soundLog = std::make_unique<std::ofstream>(options.soundLog, std::ios::trunc);
        if (!*soundLog) throw UsageError("--sound-log=" + options.soundLog + ": the file cannot be written");
        soundManager->setLog(soundLog.get());
    }
    if (!options.recordInput.empty()) {
        const InputRecorder::Header header{options.program.empty() ? hooks.windowTitle : options.program, options.seed, options.fixedDt, width, height};
        inputRecorder = std::make_unique<InputRecorder>(options.recordInput, header);
        eventManager.received = [this](const epriv::platform::Event& e) {
            const glm::vec2& cursor = eventManager.getMousePosition();
            inputRecorder->record(currentFrame, e, cursor.x, cursor.y);
        };
    }
    if (!options.shaderDir.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(options.shaderDir, error))
            throw UsageError("--shader-dir=" + options.shaderDir + ": no such folder");
        renderManager.renderer().setShaderDirectory(options.shaderDir);
    }
    if (options.watch && !resourceManager.watchFiles())
        std::cout << "--watch: this system does not tell of changed files; nothing will be reloaded" << std::endl;
    // A replay takes its input from the script alone.
    eventManager.windowInputIgnored = !options.inputScript.empty();
    resourceManager.setReportGLObjectsAtExit(options.glCensus);
    eventManager.windowClosed = [this] { onWindowClosed(); };
    eventManager.windowResized = [this](unsigned width, unsigned height) { onWindowResized(width, height); };
    // From here on a stop signal ends the run after its first or current frame.
    platform::StopSignals::install();
    Core::engine = this;
}

EngineCore::~EngineCore() {
    // Members die in reverse order of construction: workers, scenes, renderer, sounds, debug
    // data, resources with the window, physics, events. The physics world outlives the
    // scenes' bodies and so the window, so its debug lines give their GL names back now.
    if (GLDebugDrawer* drawer = physicsManager ? physicsManager->debugDrawer() : nullptr) drawer->releaseBuffer();
    if (soundManager) soundManager->setLog(nullptr);
    if (Core::engine == this) Core::engine = nullptr;
}

void EngineCore::update(const double& dt) {
    debugManager.restartClock();
    if (hooks.update) hooks.update(dt);
    debugManager.restartClock();

    physicsManager->step(dt);
    debugManager.physicsTime = debugManager.restartClock();

    if (Scene* scene = sceneManager.getCurrentScene()) scene->updateFrame(dt);
    // In a repeatable run the jobs' results arrive in the frame after they were asked for,
    // however fast the workers happen to be.
    if (options.fixedDt) threadManager.waitForAll();
    else threadManager.processCompletedJobs();
    if (resourceManager.getWindow() != nullptr) eventManager.centerCursor(viewWidth, viewHeight);
    debugManager.logicTime = debugManager.restartClock();

    eventManager.onPostUpdate(dt);
}

void EngineCore::runLoop() {
    EngineWindow& window = *resourceManager.getWindow();
    if (options.profile && Core::renderer) Core::renderer->profiler().setEnabled(true);
    if (options.noInstancing && Core::renderer) Core::renderer->instancing = false;
    if (Core::renderer) {
        // A preset first; a render scale of its own and a frame rate to hold go over it.
        if (options.quality) Core::renderer->applyQuality(*options.quality);
        if (options.renderScale) Core::renderer->renderScale = *options.renderScale;
        if (options.targetFps) Core::renderer->targetFps = *options.targetFps;
    }
    std::optional<double> startupMs;
    prepareInput();
    for (std::uint64_t frame = 1; !stopRequested; ++frame) {
        currentFrame = frame;
        // Changed asset files are taken in before anything of the frame uses them.
        if (!options.shaderDir.empty()) Core::renderer->reloadChangedShaders();
        if (options.watch) resourceManager.reloadChangedFiles();
        const double dt = options.fixedDt ? *options.fixedDt : debugManager.dt();

        feedScriptedEvents(frame);
        eventManager.handleEvents();

        update(dt);

        debugManager.restartClock();
        placeListener();
        soundManager->update(dt);
        debugManager.soundTime = debugManager.restartClock();

        debugManager.restartClock();
        if (hooks.render) hooks.render();
        Core::renderer->render(sceneManager.getCurrentScene(), 0, 0, viewWidth, viewHeight);
        debugManager.renderTime = debugManager.restartClock();

        const bool last = isLastFrame(frame) || platform::StopSignals::received();
        if (last && !options.screenshot.empty()) writeScreenshot(options.screenshot);
        if (std::find(options.screenshotFrames.begin(), options.screenshotFrames.end(), frame) != options.screenshotFrames.end())
            writeScreenshot(framePicturePath(options.screenshot, frame));
        if (inputRecorder) inputRecorder->flush();
        if (std::find(options.glCensusFrames.begin(), options.glCensusFrames.end(), frame) != options.glCensusFrames.end())
            std::cout << "GL objects at frame " << frame << ": " << GLObjectCensus::take().text() << std::endl;

        debugManager.restartClock();
        window.display();
        debugManager.displayTime = debugManager.restartClock();
        if (frame == 1 && options.profile) startupMs = platform::ProcessClock::millisecondsSinceStart();

        debugManager.endFrame();
        debugManager.frameHistory.record(static_cast<float>(static_cast<double>(debugManager.totalTime) / 1000.0),
                                         Core::renderer->renderScale);
        if (options.timingSummary || options.profile) timingSummary.record(debugManager);
        if (last) stopRequested = true;
    }
    if (options.profile) printProfile(startupMs);
    else if (options.timingSummary) std::cout << timingSummary.text() << std::endl;
}

void EngineCore::placeListener() {
    const Scene* scene = sceneManager.getCurrentScene();
    const Camera* camera = scene ? scene->getActiveCamera() : nullptr;
    const ComponentCamera* view = camera ? camera->getComponent<ComponentCamera>() : nullptr;
    if (view == nullptr) return;
    // The camera's place and axes, from its view matrix (world to eye): the rows of its rotation
    // are the eye's axes in the world.
    const glm::mat4& m = view->viewMatrix;
    const glm::mat3 rotation(m);
    const glm::vec3 position = -(glm::transpose(rotation) * glm::vec3(m[3]));
    const glm::vec3 up(m[0][1], m[1][1], m[2][1]);
    const glm::vec3 forward(-m[0][2], -m[1][2], -m[2][2]);
    soundManager->setListener(position, forward, up);
}

void EngineCore::printProfile(std::optional<double> startupMs) const {
    std::string table;
    if (Core::renderer) Core::renderer->profiler().appendTable(table);
    std::cout << table << timingSummary.text();
    if (startupMs) std::cout << " startup=" << std::fixed << std::setprecision(1) << *startupMs << " ms";
    else std::cout << " startup=unknown";
    std::cout << std::endl;
}

bool EngineCore::isLastFrame(std::uint64_t frame) const {
    // With a fixed step the run's time is counted in steps, so that a replay stops where the
    // recorded run stopped.
    const double frameTime = options.fixedDt ? static_cast<double>(frame) * *options.fixedDt : debugManager.accumulatedTime;
    return stopRequested || (options.frames && frame >= *options.frames) || (options.duration && frameTime >= *options.duration);
}

void EngineCore::prepareInput() {
    if (!options.inputScript.empty()) {
        eventManager.focused = true; // a replay starts as a player at the window would
    } else if (inputRecorder && !eventManager.focused) {
        inputRecorder->record(1, InputScript::Step{InputScript::Kind::FocusLost});
    }
    if (const EngineWindow* window = resourceManager.getWindow()) {
        const epriv::platform::Vector2u size = window->getSize();
        viewWidth = size.x;
        viewHeight = size.y;
    }
}

void EngineCore::feedScriptedEvents(std::uint64_t frame) {
    for (const InputScript::Step& step : inputScript.stepsAt(frame)) {
        // A resize sets the real window and is handled now, in the frame of its line; the window
        // system's own report of it is dropped with the rest of the window's events.
        if (step.kind == InputScript::Kind::Resize)
            if (EngineWindow* window = resourceManager.getWindow()) window->setSize(step.width, step.height);
        const glm::vec2& cursor = eventManager.getMousePosition();
        eventManager.handleEvent(InputScript::toEvent(step, cursor.x, cursor.y));
    }
}

std::string EngineCore::framePicturePath(const std::string& path, std::uint64_t frame) {
    const std::filesystem::path base(path.empty() ? std::string("frame.png") : path);
    std::filesystem::path result = base;
    result.replace_filename(base.stem().string() + "-" + std::to_string(frame) +
                            (base.has_extension() ? base.extension().string() : std::string(".png")));
    return result.string();
}

void EngineCore::writeScreenshot(const std::string& path) {
    const std::vector<std::uint8_t> pixels = renderManager.readWindowPixels(viewWidth, viewHeight);
    epriv::platform::Image image;
    image.create(viewWidth, viewHeight, pixels.data());
    if (image.saveToFile(path))
        std::cout << "Screenshot written to " << path << std::endl;
    else
        std::cout << "Screenshot could not be written to " << path << std::endl;
}

void EngineCore::onWindowResized(unsigned width, unsigned height, bool fromUser) {
    // A minimised window reports 0 x 0, and a replayed or remote resize may ask for more than
    // the context can render: the renderer keeps its size then.
    if (width == 0 || height == 0) return;
    if (const std::string why = GBuffer::sizeProblem(width, height); !why.empty()) {
        std::cout << "Window resize to " << width << " x " << height << " ignored: " << why << std::endl;
        return;
    }
    viewWidth = width;
    viewHeight = height;
    renderManager.resize(width, height);
    // The window already has the size its event reports. It is not set again: a resize event
    // that arrives after a newer size was asked for would set the window back to the old size,
    // and the two sizes would then take turns for ever.
    if (fromUser)
        if (EngineWindow* window = resourceManager.getWindow()) window->setWindowedSize(width, height);
    for (const auto& scene : sceneManager.scenes())
        if (scene) scene->onResize(width, height);
}

void EngineCore::onWindowClosed() { stopRequested = true; }

} // namespace Engine::epriv
