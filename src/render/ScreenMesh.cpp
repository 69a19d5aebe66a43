/*
 * Uploads a fixed indexed mesh once and draws it on request, through a vertex array where the GL
 * version has them and by setting the attributes for each draw otherwise. The constructor fills
 * both buffers before building the vertex array, which refers to them. A fullscreen change
 * rebuilds only that vertex array; the buffers are kept. Binds and deletions go through the render
 * manager's state cache when there is one, else straight to GL.
 */
#include "render/ScreenMesh.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "gl/GLContextVersion.h"
#include "render/RenderManager.h"

#include <GL/glew.h>

#include <cstddef>
#include <utility>

namespace Engine::epriv {

namespace {

// Looked up at each use rather than stored, so a mesh also works while no render manager exists.
GLStateCache* cache() { return Core::renderManager ? &Core::renderManager->glState() : nullptr; }

// Version 0 counts as having vertex arrays. With 21, for example, this is false, m_VAO stays 0 and
// render() takes its fallback path.
bool hasVertexArrays() { return openGLVersion == 0 || openGLVersion >= 30; }

void bindArrayBuffer(GLuint buffer) {
    if (auto* c = cache()) c->bindBuffer(GL_ARRAY_BUFFER, buffer);
    else glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

void bindElementBuffer(GLuint buffer) {
    if (auto* c = cache()) c->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    else glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

// The vertex buffer must already be bound to GL_ARRAY_BUFFER, because each pointer call captures
// that binding. The uv starts at byte 12, after three floats.
void setAttributes() {
    const auto stride = static_cast<GLsizei>(sizeof(ScreenMesh::Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(ScreenMesh::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(ScreenMesh::Vertex, uv)));
}

} // namespace

ScreenMesh::ScreenMesh(std::vector<Vertex> vertices, std::vector<std::uint16_t> indices, std::uint32_t drawMode)
    : m_Vertices(std::move(vertices)), m_Indices(std::move(indices)), m_DrawMode(drawMode) {
    glGenBuffers(1, &m_VertexBuffer);
    bindArrayBuffer(m_VertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Vertices.size() * sizeof(Vertex)), m_Vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m_IndexBuffer);
    // The element-array binding belongs to the bound vertex array, so the index data go in
    // through a target that no vertex array holds.
    if (auto* c = cache()) c->bindBuffer(GL_COPY_WRITE_BUFFER, m_IndexBuffer);
    else glBindBuffer(GL_COPY_WRITE_BUFFER, m_IndexBuffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_Indices.size() * sizeof(std::uint16_t)),
                 m_Indices.data(), GL_STATIC_DRAW);
    buildVertexArray();
    // Records whether registration happened, so the destructor unregisters only what was
    // registered.
    if (Core::eventManager) {
        registerEvent(EventType::WindowFullscreenChanged);
        m_Registered = true;
    }
}

ScreenMesh::~ScreenMesh() {
    if (m_Registered) unregisterEvent(EventType::WindowFullscreenChanged);
    if (auto* c = cache()) {
        c->deleteVertexArray(m_VAO);
        c->deleteBuffer(m_VertexBuffer);
        c->deleteBuffer(m_IndexBuffer);
    } else {
        glDeleteVertexArrays(1, &m_VAO);
        glDeleteBuffers(1, &m_VertexBuffer);
        glDeleteBuffers(1, &m_IndexBuffer);
    }
}

void ScreenMesh::buildVertexArray() {
    if (!hasVertexArrays()) return;
    glGenVertexArrays(1, &m_VAO);
    if (auto* c = cache()) c->bindVertexArray(m_VAO);
    else glBindVertexArray(m_VAO);
    // With the vertex array bound, the attribute setup and the element buffer binding are stored
    // in it. Unbinding comes last, since unbinding the element buffer earlier would remove it from
    // the vertex array.
    bindArrayBuffer(m_VertexBuffer);
    setAttributes();
    bindElementBuffer(m_IndexBuffer);
    if (auto* c = cache()) c->bindVertexArray(0);
    else glBindVertexArray(0);
}

void ScreenMesh::onEvent(const Event& e) {
    if (e.type != EventType::WindowFullscreenChanged) return;
    if (m_VAO != 0) {
        if (auto* c = cache()) {
            c->deleteVertexArray(m_VAO);
        } else {
            glDeleteVertexArrays(1, &m_VAO);
            m_VAO = 0;
        }
    }
    buildVertexArray();
}

void ScreenMesh::render() {
    const auto count = static_cast<GLsizei>(m_Indices.size());
    if (m_VAO != 0) {
        if (auto* c = cache()) c->bindVertexArray(m_VAO);
        else glBindVertexArray(m_VAO);
        // The null pointer is byte offset 0 into the bound element buffer.
        glDrawElements(m_DrawMode, count, GL_UNSIGNED_SHORT, nullptr);
        return;
    }
    bindArrayBuffer(m_VertexBuffer);
    bindElementBuffer(m_IndexBuffer);
    setAttributes();
    glDrawElements(m_DrawMode, count, GL_UNSIGNED_SHORT, nullptr);
    // Without a vertex array the enabled attributes are context state, so they are switched off to
    // keep them from affecting later draws.
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
}

} // namespace Engine::epriv
