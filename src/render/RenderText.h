#pragma once
// Drawing text: a request that queues a text in a font on the renderer's overlay.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace Engine {

class Font;

/**
 * @brief Queues `text` in `font` on the renderer's overlay, drawn over the frame when the renderer
 * next renders and then forgotten.
 * @param position Pen start in window pixels from the bottom-left corner; the first line hangs
 * below it.
 * @param depth Larger values lie further back; 0 is in front of every positive depth.
 * @note Does nothing when no renderer exists.
 */
void renderText(Font& font, const std::string& text, const glm::vec2& position, const glm::vec4& color = glm::vec4(1.0f),
                const glm::vec2& scale = glm::vec2(1.0f), float angle = 0.0f, float depth = 0.0f);

} // namespace Engine
