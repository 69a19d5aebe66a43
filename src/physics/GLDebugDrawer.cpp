/*
 * Gathers debug lines in memory and draws them in one batch. Each drawLine call appends two
 * vertices; drawCollected then creates the GL buffer on first use, uploads the vertices, draws
 * them and empties the list. GL bindings go through the state cache when one is published and
 * straight to GL otherwise. Without a vertex array, the attribute layout is set up around each
 * draw instead.
 */
#include "physics/GLDebugDrawer.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "gl/GLContextVersion.h"
#include "gl/GLStateCache.h"

#include <GL/glew.h>

#include <cstddef>

namespace Engine::epriv {

namespace {

static_assert(sizeof(GLDebugDrawer::LineVertex) == 24, "the buffer layout is 24 bytes a vertex");

GLStateCache* cache() { return GLStateCache::current(); }

// No version yet (a context made outside the engine's window) counts as a modern one.
bool hasVertexArrays() { return openGLVersion == 0 || openGLVersion >= 30; }

void bindArrayBuffer(GLuint buffer) {
    if (auto* c = cache()) c->bindBuffer(GL_ARRAY_BUFFER, buffer);
    else glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

void bindVertexArray(GLuint vao) {
    if (auto* c = cache()) c->bindVertexArray(vao);
    else glBindVertexArray(vao);
}

void unbindVertexArray() {
    if (auto* c = cache()) c->unbindVertexArray();
    else glBindVertexArray(0);
}

// The pointers are byte offsets, 0 for position and 12 for colour, into whichever buffer is bound
// to GL_ARRAY_BUFFER at the call, so the vertex buffer must be bound first.
void describeAttributes() {
    const auto stride = static_cast<GLsizei>(sizeof(GLDebugDrawer::LineVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GLDebugDrawer::LineVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GLDebugDrawer::LineVertex, color)));
}

} // namespace

GLDebugDrawer::GLDebugDrawer() {
    if (Core::eventManager) {
        // Remembered so that the destructor unregisters only what was registered here.
        registerEvent(EventType::WindowFullscreenChanged);
        m_Registered = true;
    }
}

GLDebugDrawer::~GLDebugDrawer() {
    if (m_Registered) unregisterEvent(EventType::WindowFullscreenChanged);
    releaseBuffer();
    m_Vertices.clear();
}

void GLDebugDrawer::releaseBuffer() {
    deleteVertexArray();
    if (m_VertexBuffer != 0) {
        if (auto* c = cache()) c->deleteBuffer(m_VertexBuffer);
        else glDeleteBuffers(1, &m_VertexBuffer);
        // glDeleteBuffers leaves the variable unchanged; without the reset, createBuffer would
        // return early and later draws would use a deleted name.
        m_VertexBuffer = 0;
    }
}

void GLDebugDrawer::createBuffer() {
    if (m_VertexBuffer != 0) return;
    glGenBuffers(1, &m_VertexBuffer);
    bindArrayBuffer(m_VertexBuffer);
    // Temporary fill of 262144 x 24 = 6291456 bytes, which fixes the buffer's size for the later
    // partial updates.
    const std::vector<LineVertex> white(MAX_VERTICES, LineVertex{glm::vec3(0.0f), glm::vec3(1.0f)});
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(white.size() * sizeof(LineVertex)), white.data(),
                 GL_DYNAMIC_DRAW);
    buildVertexArray();
}

void GLDebugDrawer::deleteVertexArray() {
    if (m_VAO == 0) return;
    if (auto* c = cache()) {
        c->deleteVertexArray(m_VAO);
    } else {
        glDeleteVertexArrays(1, &m_VAO);
        m_VAO = 0;
    }
}

void GLDebugDrawer::buildVertexArray() {
    deleteVertexArray();
    if (!hasVertexArrays() || m_VertexBuffer == 0) return;
    glGenVertexArrays(1, &m_VAO);
    bindVertexArray(m_VAO);
    // The attribute pointers set next are recorded in the bound vertex array together with this
    // buffer, so drawing later needs only the vertex array.
    bindArrayBuffer(m_VertexBuffer);
    describeAttributes();
    unbindVertexArray();
}

void GLDebugDrawer::onEvent(const Event& e) {
    if (e.type == EventType::WindowFullscreenChanged) buildVertexArray();
}

void GLDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color) {
    // Vertices arrive in pairs and the limit is even, so a line is never split: at 262142 one more
    // fits and fills the list exactly.
    if (m_Vertices.size() >= MAX_VERTICES) return;
    const glm::vec3 c(color.x(), color.y(), color.z());
    m_Vertices.push_back({glm::vec3(from.x(), from.y(), from.z()), c});
    m_Vertices.push_back({glm::vec3(to.x(), to.y(), to.z()), c});
}

std::size_t GLDebugDrawer::drawCollected() {
    const std::size_t count = m_Vertices.size();
    if (count == 0) return 0;
    createBuffer();
    bindArrayBuffer(m_VertexBuffer);
    // The cap in drawLine keeps this upload within the allocated size.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(LineVertex)), m_Vertices.data());
    if (m_VAO != 0) {
        bindVertexArray(m_VAO);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(count));
        unbindVertexArray();
    } else {
        describeAttributes();
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(count));
        // Switched off again so that later draws do not fetch from these two arrays.
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
    }
    // Keeps the vector's capacity, so following frames rarely reallocate.
    m_Vertices.clear();
    return count;
}

} // namespace Engine::epriv
