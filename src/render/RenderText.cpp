/*
 * Looks up the global renderer at each call and hands it the request unchanged, so no renderer is
 * remembered here.
 */
#include "render/RenderText.h"

#include "core/EngineGlobals.h"
#include "render/Renderer.h"

namespace Engine {

void renderText(Font& font, const std::string& text, const glm::vec2& position, const glm::vec4& color,
                const glm::vec2& scale, float angle, float depth) {
    if (auto* renderer = epriv::Core::renderer) renderer->queueText(font, text, position, color, scale, angle, depth);
}

} // namespace Engine
