/*
 * Collects rectangles and texts during the frame and draws them as blended quads over the
 * framebuffer that is already bound. The queue calls append requests, draw begins the pass and
 * runs the rectangle and text loops, and endFrame empties the queues. The loops leave the queues
 * intact, so without endFrame or clear the same requests would be drawn again. Texts share one
 * mesh: each is laid out into the scratch vectors, uploaded and drawn before the next overwrites
 * it.
 */
#include "render/passes/OverlayPass.h"

#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/passes/FrameContext.h"
#include "render/passes/TextLayout.h"
#include "resources/Font.h"
#include "resources/Mesh.h"
#include "resources/Texture.h"
#include "resources/VertexData.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace Engine::epriv {

namespace {

// Turning about +z makes a positive angle counter-clockwise while y points up.
constexpr glm::vec3 SCREEN_NORMAL{0.0f, 0.0f, 1.0f};

// glUniform calls write to the program in use, whatever program is passed here, so it must be
// bound first. A uniform the program lacks has location -1 and is skipped.
void setMatrix(const ShaderP& program, const char* uniform, const glm::mat4& value) {
    if (const GLint l = program.uniformLocation(uniform); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(value));
}
void setColor(const ShaderP& program, const glm::vec4& color) {
    if (const GLint l = program.uniformLocation("Object_Color"); l != -1) glUniform4f(l, color.r, color.g, color.b, color.a);
}
void setInt(const ShaderP& program, const char* uniform, GLint value) {
    if (const GLint l = program.uniformLocation(uniform); l != -1) glUniform1i(l, value);
}

} // namespace

OverlayPass::OverlayPass(RenderManager& renderManager) : manager(renderManager) {
    m_TextPoints.reserve(TEXT_POINTS_RESERVE);
    m_TextUVs.reserve(TEXT_UVS_RESERVE);
    m_TextIndices.reserve(TEXT_INDICES_RESERVE);
    m_TextureQueue.reserve(TEXTURE_QUEUE_RESERVE);
}

void OverlayPass::draw(FrameContext& frame) {
    Renderer& renderer = frame.renderer;
    beginPass(frame, declaration);
    // Rectangles go first, so at equal depth a text passes the less-or-equal test and lands on top
    // of them.
    ShaderP& hud = *renderer.program(RendererProgram::DeferredHUD);
    drawTextures(hud, *renderer.builtinMesh(BuiltinMesh::Plane), renderer.overlayProjection());
    drawTexts(hud, *renderer.builtinMesh(BuiltinMesh::FontPlane), renderer.overlayProjection());
}

// -------------------------------------------------------------------------------------------------
// Queues
// -------------------------------------------------------------------------------------------------

void OverlayPass::queueText(Font& font, const std::string& text, const glm::vec2& position, const glm::vec4& color,
                            const glm::vec2& scale, float angle, float depth) {
    // Takes over the buffer of an earlier frame's text if one is left; assign then copies into
    // that capacity and allocates only for a longer text.
    std::string copy;
    if (!m_SpareTexts.empty()) {
        copy = std::move(m_SpareTexts.back());
        m_SpareTexts.pop_back();
    }
    copy.assign(text);
    m_TextQueue.push_back(TextRequest{&font, position, scale, color, angle, depth, std::move(copy)});
}

void OverlayPass::queueTexture(Texture* texture, const glm::vec2& position, const glm::vec4& color,
                               const glm::vec2& scale, float angle, float depth) {
    m_TextureQueue.push_back(TextureRequest{texture, position, scale, color, angle, depth});
}

void OverlayPass::clear() {
    // Swapping with an empty temporary frees the storage, which vector::clear would keep. The
    // rectangle queue loses its reserve too, so later requests allocate again.
    std::vector<TextRequest>().swap(m_TextQueue);
    std::vector<TextureRequest>().swap(m_TextureQueue);
    std::vector<std::string>().swap(m_SpareTexts);
}

void OverlayPass::endFrame() {
    // The strings must move out before the queue is cleared, since clearing destroys the requests
    // together with their buffers.
    for (TextRequest& request : m_TextQueue) m_SpareTexts.push_back(std::move(request.text));
    m_TextQueue.clear();
    m_TextureQueue.clear();
}

// -------------------------------------------------------------------------------------------------
// Rectangles
// -------------------------------------------------------------------------------------------------

void OverlayPass::drawTextures(ShaderP& program, Mesh& plane, const glm::mat4& projection) {
    if (m_TextureQueue.empty()) return;
    GLStateCache& cache = manager.glState();
    program.bind();
    plane.bind();
    setMatrix(program, "VP", projection);

    for (const TextureRequest& request : m_TextureQueue) {
        setColor(program, request.color);
        // Each call multiplies on the right, so a vertex is scaled first, then rotated, then
        // moved, which makes the turn centre the request's position. Depth 0 gives z -0.001 and
        // depth 5 gives -5.001.
        glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(request.position, overlayZ(request.depth)));
        model = glm::rotate(model, request.angle, SCREEN_NORMAL);
        if (request.texture != nullptr) {
            // The unit plane becomes the texture's size in pixels before the request's scale.
            model = glm::scale(model, glm::vec3(static_cast<float>(request.texture->width()),
                                                static_cast<float>(request.texture->height()), 1.0f));
            cache.bindTextureUnit(0, request.texture->target(), request.texture->address());
            setInt(program, "DiffuseTexture", 0);
            setInt(program, "DiffuseTextureEnabled", 1);
        } else {
            // Uniforms keep their values between draws, so both branches write the flag; a plain
            // rectangle would otherwise inherit the 1 of a textured one before it.
            cache.bindTextureUnit(0, GL_TEXTURE_2D, 0);
            setInt(program, "DiffuseTexture", 0);
            setInt(program, "DiffuseTextureEnabled", 0);
        }
        // A 64 by 32 texture at scale (2, 0.5) ends up 128 by 16 pixels; without a texture the
        // scale alone is the size.
        model = glm::scale(model, glm::vec3(request.scale, 1.0f));
        setMatrix(program, "Model", model);
        plane.draw();
    }
    plane.unbind();
}

// -------------------------------------------------------------------------------------------------
// Text
// -------------------------------------------------------------------------------------------------

void OverlayPass::uploadTextMesh(Mesh& fontPlane) {
    VertexData* data = fontPlane.getVertexData();
    if (data == nullptr) return;
    data->setData(0, m_TextPoints);
    data->setData(1, m_TextUVs);
    // Copied rather than swapped in, so that the scratch keeps its reserve and the mesh's index
    // array, once grown, is only overwritten.
    if (data->buffers.size() < 2) data->setIndices(std::vector<std::uint16_t>{});
    data->indices.assign(m_TextIndices.begin(), m_TextIndices.end());
    data->sendDataToGPU(false, -1);
}

void OverlayPass::drawTexts(ShaderP& program, Mesh& fontPlane, const glm::mat4& projection) {
    if (m_TextQueue.empty()) return;
    GLStateCache& cache = manager.glState();
    program.bind();
    fontPlane.bind();
    setMatrix(program, "VP", projection);
    setInt(program, "DiffuseTextureEnabled", 1);

    for (const TextRequest& request : m_TextQueue) {
        const Font& font = *request.font;
        layOutText(font.glyphs(), request.text, overlayZ(request.depth), m_TextPoints, m_TextUVs, m_TextIndices);

        const Texture* page = font.pageTexture();
        // A font without a page binds texture 0, so the previous text's page does not stay on the
        // unit.
        cache.bindTextureUnit(0, page ? page->target() : GL_TEXTURE_2D, page ? page->address() : 0);
        setInt(program, "DiffuseTexture", 0);
        setColor(program, request.color);

        // z is 0 here because layOutText was already given the depth for the points; adding it
        // again would push the text back twice.
        glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(request.position, 0.0f));
        model = glm::rotate(model, request.angle, SCREEN_NORMAL);
        model = glm::scale(model, glm::vec3(request.scale, 1.0f));
        setMatrix(program, "Model", model);

        uploadTextMesh(fontPlane);
        fontPlane.draw();
    }
    fontPlane.unbind();
}

} // namespace Engine::epriv
