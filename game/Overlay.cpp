/*
 * Builds the timing report as one string, queues it as text, then places bar graphs by counting
 * that string's lines. The debug manager supplies the report, and the renderer's profiler appends
 * its table when profileShown is set. Positions run downwards from a top edge measured from the
 * window's bottom, so each further line subtracts one line step.
 */
#include "Overlay.h"

#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "render/RenderText.h"
#include "render/Renderer.h"
#include "render/passes/TextLayout.h"
#include "resources/Font.h"
#include "resources/ResourceManager.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <algorithm>

namespace Game {

namespace {

constexpr float MARGIN = 10.0f;
constexpr float TEXT_SCALE = 0.8f;
constexpr float TEXT_DEPTH = 0.1f;
constexpr float GRAPH_GAP = 8.0f; // pixels between the text and the bars

// The resource manager must exist before the default constructor runs, because the font is
// registered through it.
Engine::Handle loadFont() {
    Engine::ResourceManager& resources = *Engine::epriv::Core::resourceManager;
    return resources.addResource(new Engine::Font(Engine::assetPathPrefix + Overlay::FONT_FILE),
                                 Engine::ResourceType::Font);
}

} // namespace

Overlay::Overlay() : Overlay(loadFont()) {}

Overlay::Overlay(Engine::Handle reportFont) : font(reportFont) {}

void Overlay::render(unsigned windowHeight) {
    if (!shown) return;
    Engine::epriv::EngineCore* engine = Engine::epriv::Core::engine;
    Engine::Font* reportFont = Engine::epriv::Core::resourceManager->get<Engine::Font>(font);
    if (engine == nullptr || reportFont == nullptr) return;
    Engine::epriv::DebugManager& debug = engine->debugManager;
    m_Text.assign(debug.reportTime(debug.decimals));
    m_Text += '\n';
    // Offset of the first table character. It later separates the report's lines from the table's
    // when the bars are placed.
    const std::size_t tableStart = m_Text.size();
    Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer;
    if (profileShown && renderer != nullptr) renderer->profiler().appendTable(m_Text);
    const float top = static_cast<float>(windowHeight) - MARGIN;
    const glm::vec4 textColor(color, 1.0f);
    Engine::renderText(*reportFont, m_Text, glm::vec2(MARGIN, top), textColor, glm::vec2(TEXT_SCALE), 0.0f, TEXT_DEPTH);
    // The text needs no renderer pointer here, but the graphs do.
    if (renderer == nullptr) return;

    // The picture under (and, for the passes, beside) the text, placed by its lines.
    const float lineStep = Engine::epriv::textLineHeight(reportFont->glyphs()) * TEXT_SCALE;
    // Counts the line breaks between two offsets, which is how many lines the text moves down
    // between them.
    const auto lines = [this](std::size_t from, std::size_t to) {
        return static_cast<float>(std::count(m_Text.begin() + static_cast<std::ptrdiff_t>(from),
                                             m_Text.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
    };
    if (profileShown) {
        std::size_t longest = 0;
        for (std::size_t start = tableStart; start < m_Text.size();) {
            // A last line without a line break makes find return npos; min turns that into the
            // text's end, so the loop stops after it.
            const std::size_t end = std::min(m_Text.find('\n', start), m_Text.size());
            longest = std::max(longest, end - start);
            start = end + 1;
        }
        // The width is estimated as the longest line's length times the advance of 'X', which fits
        // a font of equal-width characters. With 40 characters and an advance of 10, left is 10 +
        // 40 * 10 * 0.8 + 8 = 338. A font without 'X' uses the line step instead.
        const auto x = reportFont->glyphs().find(static_cast<unsigned char>('X'));
        const float advance = x != reportFont->glyphs().end() ? static_cast<float>(x->second.xadvance) : lineStep;
        const float left = MARGIN + static_cast<float>(longest) * advance * TEXT_SCALE + GRAPH_GAP;
        m_Graph.queuePasses(*renderer, renderer->profiler(), left, top - (lines(0, tableStart) + 0.5f) * lineStep,
                            lineStep);
    }
    // Counts the table's lines too, so the frame bars move down when the table is shown. With top
    // 758, 5 line breaks and a step of 16, they start at 758 - 80 - 8 = 670.
    m_Graph.queueFrames(*renderer, debug.frameHistory, glm::vec2(MARGIN, top - lines(0, m_Text.size()) * lineStep - GRAPH_GAP),
                        *reportFont, TEXT_SCALE, renderer->targetFps);
}

void Overlay::setProfileShown(bool show) {
    // Stored before the renderer check, so the choice is kept even when there is no profiler to
    // switch.
    profileShown = show;
    Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer;
    if (renderer == nullptr) return;
    const bool measuredAnyway = Engine::epriv::Core::engine && Engine::epriv::Core::engine->options.profile;
    renderer->profiler().setEnabled(show || measuredAnyway);
}

} // namespace Game
