#pragma once
// OverlayPass: the 2D overlay drawn over the finished frame: textured or plain rectangles and
// lines of bitmap-font text, queued by game code during the frame and drawn in window pixels
// (origin at the bottom-left corner) with depth ordering and alpha blending. The renderer owns
// one, forwards its queueing calls to it and runs it as the last step of the frame.
//
// Reads: the queues, the "Deferred_HUD" program, the "Plane" and "FontPlane" meshes and the
// overlay projection, all handed to the draw calls. Writes: the bound draw framebuffer's colour
// (draw buffer 0) and depth. Sets: "VP", "Model", "Object_Color", "DiffuseTexture" (unit 0) and
// "DiffuseTextureEnabled". Replaces the "FontPlane" mesh's vertices and indices at every text.
//
// `draw` runs it as a pass of the frame (`declaration`): depth test and depth writes on
// (GL_LEQUAL, so that of two items at one depth the later wins), blending on draw buffer 0 with
// GL_SRC_ALPHA / GL_ONE_MINUS_SRC_ALPHA, the depth buffer cleared; depth clamping stays on from
// set-up (depth 0 lies in front of the near plane). `drawTextures` and `drawTexts` draw with the
// state the caller set.
//
// Main thread only; the draw calls need the GL context current. Queued pointers (font, texture)
// must stay valid until the queues are cleared.

#include "render/passes/PassDeclaration.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class Font;
class Mesh;
class ShaderP;
class Texture;
} // namespace Engine

namespace Engine::epriv {

class RenderManager;
struct FrameContext;

/// One queued rectangle: the texture's size in pixels times `scale`, or without a texture a
/// plain rectangle of `scale` pixels in `color`, centred on `position`.
struct TextureRequest {
    Texture* texture = nullptr;
    glm::vec2 position{0.0f};
    glm::vec2 scale{1.0f};
    glm::vec4 color{1.0f};
    float angle = 0.0f; ///< radians, counter-clockwise about the position
    float depth = 0.0f; ///< larger values lie further back
};

/// One queued text: lines of glyphs running right and down from `position`.
struct TextRequest {
    Font* font = nullptr;
    glm::vec2 position{0.0f};
    glm::vec2 scale{1.0f};
    glm::vec4 color{1.0f};
    float angle = 0.0f;
    float depth = 0.0f;
    std::string text;
};

/// The z of an overlay item of `depth`: -0.001 - depth, before the projection.
[[nodiscard]] constexpr float overlayZ(float depth) { return -0.001f - depth; }

class OverlayPass final {
public:
    /// Reserve of the text mesh scratch: positions, uvs and 16-bit indices.
    static constexpr std::size_t TEXT_POINTS_RESERVE = 16384;
    static constexpr std::size_t TEXT_UVS_RESERVE = 16384;
    static constexpr std::size_t TEXT_INDICES_RESERVE = 24576;
    /// Reserve of the rectangle queue: a timing graph's bars and a few more, so that a frame
    /// queueing no more allocates nothing from its first frame on.
    static constexpr std::size_t TEXTURE_QUEUE_RESERVE = 256;

    /// Empty queues; reserves the text scratch and the rectangle queue. `manager`'s caches serve
    /// every bind.
    /// Over the frame's image: alpha blending, depth test and writes, the depth cleared.
    static constexpr PassDeclaration declaration{
        "Overlay",
        {},
        PassTarget::bound(),
        PassViewport::Target,
        PassState{BlendState::alpha(), DepthState{true, CompareFunc::LessEqual, true}, {}, CHANNELS_RGBA, CullMode::Back},
        ClearDepth};

    explicit OverlayPass(RenderManager& manager);

    /// The frame's overlay: the queued textures, then the queued texts, with "Deferred_HUD" and
    /// the renderer's "Plane" and "FontPlane" meshes and overlay projection.
    void draw(FrameContext& frame);
    OverlayPass(const OverlayPass&) = delete; // one per renderer: a copy would split the frame's queues
    OverlayPass& operator=(const OverlayPass&) = delete;

    /// Appends a text request; `text` is copied.
    void queueText(Font& font, const std::string& text, const glm::vec2& position, const glm::vec4& color,
                   const glm::vec2& scale, float angle, float depth);
    /// Appends a texture request; a null texture asks for a plain rectangle.
    void queueTexture(Texture* texture, const glm::vec2& position, const glm::vec4& color, const glm::vec2& scale,
                      float angle, float depth);

    /**
     * @brief Draws the queued rectangles in queue order, one draw each, with `program`
     * ("Deferred_HUD") and `plane` (the unit "Plane" mesh) under `projection`. Nothing when the
     * queue is empty. The queue is kept (see `clear`).
     */
    void drawTextures(ShaderP& program, Mesh& plane, const glm::mat4& projection);
    /**
     * @brief Draws the queued texts in queue order, one draw each: lays each out (TextLayout.h),
     * puts it into `fontPlane` (the "FontPlane" mesh) and draws it with its font's page on unit
     * 0. Nothing when the queue is empty. Characters without a glyph are skipped and a text is
     * cut at MAX_TEXT_GLYPHS glyphs.
     */
    void drawTexts(ShaderP& program, Mesh& fontPlane, const glm::mat4& projection);
    /// Empties both queues and releases their storage.
    void clear();
    /**
     * @brief Empties both queues at the end of a frame, drawn or not, but keeps their storage
     * and the texts' buffers for the next frame's requests: a frame that queues no more than an
     * earlier one allocates nothing.
     */
    void endFrame();

    [[nodiscard]] const std::vector<TextRequest>& textQueue() const { return m_TextQueue; }
    [[nodiscard]] const std::vector<TextureRequest>& textureQueue() const { return m_TextureQueue; }
    /// The text mesh scratch as the last text left it.
    [[nodiscard]] const std::vector<glm::vec3>& textPoints() const { return m_TextPoints; }
    [[nodiscard]] const std::vector<glm::vec2>& textUVs() const { return m_TextUVs; }
    [[nodiscard]] const std::vector<std::uint16_t>& textIndices() const { return m_TextIndices; }

private:
    void uploadTextMesh(Mesh& fontPlane);

    RenderManager& manager;
    std::vector<TextRequest> m_TextQueue;
    std::vector<TextureRequest> m_TextureQueue;
    // Text buffers of earlier frames' requests, handed to new requests.
    std::vector<std::string> m_SpareTexts;
    std::vector<glm::vec3> m_TextPoints;
    std::vector<glm::vec2> m_TextUVs;
    std::vector<std::uint16_t> m_TextIndices;
};

} // namespace Engine::epriv
