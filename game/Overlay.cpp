/*
 * Builds the timing text each frame and queues it as one string near the window's top edge. The
 * default constructor registers a font and delegates to the one taking a handle; render looks that
 * handle up on every call and draws nothing if it gives no font. setProfileShown keeps the table's
 * visibility and the renderer's profiler in step.
 */
#include "Overlay.h"

#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "render/RenderText.h"
#include "render/Renderer.h"
#include "resources/Font.h"
#include "resources/ResourceManager.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace Game {

namespace {

constexpr float MARGIN = 10.0f;
constexpr float TEXT_SCALE = 0.8f;
constexpr float TEXT_DEPTH = 0.1f;

Engine::Handle loadFont() {
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;
    return resources.addResource(new Engine::Font(Engine::assetPathPrefix + Overlay::FONT_FILE),
                                 Engine::ResourceType::Font);
}

} // namespace

Overlay::Overlay() : Overlay(loadFont()) {}

Overlay::Overlay(Engine::Handle reportFont) : font(reportFont) {}

// The visibility test comes first, so a hidden overlay costs no report.
void Overlay::render(unsigned windowHeight) {
    if (!shown) return;
    Engine::epriv::EngineCore* engine = Engine::epriv::Core::engine;
    Engine::Font* reportFont = Engine::epriv::Core::resourceManager->get<Engine::Font>(font);
    if (engine == nullptr || reportFont == nullptr) return;
    Engine::epriv::DebugManager& debug = engine->debugManager;
    // The report replaces last frame's text, and the pass table is appended after the line break
    // so that it starts on its own line.
    m_Text.assign(debug.reportTime(debug.decimals));
    m_Text += '\n';
    if (profileShown)
        if (Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer) renderer->profiler().appendTable(m_Text);
    // The height becomes a float before the margin is subtracted, so a window lower than 10 gives
    // a small negative y and not a wrapped unsigned value. At 768 the text starts at 758.
    Engine::renderText(*reportFont, m_Text, glm::vec2(MARGIN, static_cast<float>(windowHeight) - MARGIN),
                       glm::vec4(color, 1.0f), glm::vec2(TEXT_SCALE), 0.0f, TEXT_DEPTH);
}

void Overlay::setProfileShown(bool show) {
    // Stored before the renderer check, so the choice holds even when there is no profiler to
    // switch.
    profileShown = show;
    Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer;
    if (renderer == nullptr) return;
    const bool measuredAnyway = Engine::epriv::Core::engine && Engine::epriv::Core::engine->options.profile;
    renderer->profiler().setEnabled(show || measuredAnyway);
}

} // namespace Game
