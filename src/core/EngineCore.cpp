#include "core/EngineCore.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "core/platform/ProcessClock.h"
#include "core/platform/StopSignals.h"
#include "ecs/Scene.h"
#include "physics/GLDebugDrawer.h"
#include "render/GLObjectCensus.h"
#include "render/Renderer.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <iomanip>
#include <iostream>

namespace Engine::epriv {

EngineCore::EngineCore(GameHooks gameHooks, RunOptions runOptions, unsigned width, unsigned height)
    : physicsManager(std::make_unique<PhysicsManager>()),
      soundManager(std::make_unique<SoundManager>()),
      renderManager(width, height),
      hooks(std::move(gameHooks)),
      options(std::move(runOptions)) {
    if (!options.inputScript.empty()) inputScript = InputScript::load(options.inputScript);
    resourceManager.setReportGLObjectsAtExit(options.glCensus);
    // From here on a stop signal ends the run after its first or current frame.
    platform::StopSignals::install();
    Core::engine = this;
}

EngineCore::~EngineCore() {
    // Members die in reverse order of construction: workers, renderer, sounds, debug data,
    // resources with the window and scenes, physics, events. The physics world outlives the
    // scenes' bodies and so the window, so its debug lines give their GL names back now.
    if (GLDebugDrawer* drawer = physicsManager ? physicsManager->debugDrawer() : nullptr) drawer->releaseBuffer();
    // The scenes go while the renderer exists, which gives back their GL objects.
    resourceManager.deleteScenes();
    if (Core::engine == this) Core::engine = nullptr;
}

void EngineCore::update(const double& dt) {
    debugManager.restartClock();
    if (hooks.update) hooks.update(dt);
    debugManager.restartClock();

    physicsManager->step(dt);
    debugManager.physicsTime = debugManager.restartClock();

    if (Scene* scene = resourceManager.getCurrentScene()) scene->updateFrame(dt);
    threadManager.processCompletedJobs();
    if (EngineWindow* window = resourceManager.getWindow()) {
        const sf::Vector2u size = window->getSize();
        eventManager.centerCursor(size.x, size.y);
    }
    debugManager.logicTime = debugManager.restartClock();

    eventManager.onPostUpdate(dt);
}

void EngineCore::runLoop() {
    EngineWindow& window = *resourceManager.getWindow();
    if (options.profile && Core::renderer) Core::renderer->profiler().setEnabled(true);
    std::optional<double> startupMs;
    for (std::uint64_t frame = 1; !stopRequested; ++frame) {
        const double dt = options.fixedDt ? *options.fixedDt : debugManager.dt();

        feedScriptedEvents(frame);
        eventManager.handleEvents();

        update(dt);

        debugManager.restartClock();
        soundManager->update(dt);
        debugManager.soundTime = debugManager.restartClock();

        debugManager.restartClock();
        if (hooks.render) hooks.render();
        const sf::Vector2u size = window.getSize();
        Core::renderer->render(resourceManager.getCurrentScene(), 0, 0, size.x, size.y);
        debugManager.renderTime = debugManager.restartClock();

        const bool last = isLastFrame(frame) || platform::StopSignals::received();
        if (last && !options.screenshot.empty()) writeScreenshot(options.screenshot);
        if (std::find(options.glCensusFrames.begin(), options.glCensusFrames.end(), frame) != options.glCensusFrames.end())
            std::cout << "GL objects at frame " << frame << ": " << GLObjectCensus::take().text() << std::endl;

        debugManager.restartClock();
        window.display();
        debugManager.displayTime = debugManager.restartClock();
        if (frame == 1 && options.profile) startupMs = platform::ProcessClock::millisecondsSinceStart();

        debugManager.endFrame();
        if (options.timingSummary || options.profile) timingSummary.record(debugManager);
        if (last) stopRequested = true;
    }
    if (options.profile) printProfile(startupMs);
    else if (options.timingSummary) std::cout << timingSummary.text() << std::endl;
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
    return stopRequested || (options.frames && frame >= *options.frames) ||
           (options.duration && debugManager.accumulatedTime >= *options.duration);
}

void EngineCore::feedScriptedEvents(std::uint64_t frame) {
    for (const InputScript::Step& step : inputScript.stepsAt(frame)) {
        if (step.kind == InputScript::Kind::Resize) {
            // The real window is asked; the window system reports the new size as an event.
            if (EngineWindow* window = resourceManager.getWindow()) window->setSize(step.width, step.height);
            continue;
        }
        const glm::vec2& cursor = eventManager.getMousePosition();
        eventManager.handleEvent(InputScript::toEvent(step, cursor.x, cursor.y));
    }
}

void EngineCore::writeScreenshot(const std::string& path) {
    const sf::Vector2u size = resourceManager.getWindow()->getSize();
    const std::vector<std::uint8_t> pixels = renderManager.readWindowPixels(size.x, size.y);
    sf::Image image;
    image.create(size.x, size.y, pixels.data());
    if (image.saveToFile(path))
        std::cout << "Screenshot written to " << path << std::endl;
    else
        std::cout << "Screenshot could not be written to " << path << std::endl;
}

void EngineCore::onWindowResized(unsigned width, unsigned height, bool fromUser) {
    renderManager.resize(width, height);
    // The window already has the size its event reports. It is not set again: a resize event
    // that arrives after a newer size was asked for would set the window back to the old size,
    // and the two sizes would then take turns for ever.
    if (fromUser)
        if (EngineWindow* window = resourceManager.getWindow()) window->setWindowedSize(width, height);
    for (const auto& scene : resourceManager.scenes())
        if (scene) scene->onResize(width, height);
}

void EngineCore::onWindowClosed() { stopRequested = true; }

} // namespace Engine::epriv
