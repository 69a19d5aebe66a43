#pragma once
// GLDebugDrawer: the dynamics world's debug drawer. While the world walks its collision objects
// Bullet hands it one line at a time; it keeps them in memory (at most 131072 a frame) and, once
// the walk is over, sends them to the GPU with one buffer update and draws them as GL_LINES with
// the current program (the engine binds "Bullet_Physics": position at attribute 0, colour at 1).
//
// Its vertex buffer is allocated once at the largest size and only overwritten. Vertex arrays do
// not survive a new context, so the drawer rebuilds its own on WindowFullscreenChanged.
//
// Main thread only. Collecting lines needs no GL; `createBuffer`, `drawCollected`, the event and
// destruction need the context current (the physics manager goes before the window closes).

#include "core/Event.h"

#include <LinearMath/btIDebugDraw.h>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine::epriv {

class GLDebugDrawer final : public btIDebugDraw, public EventObserver {
public:
    /// Vertices the buffer holds: two per line, so 131072 lines a frame.
    static constexpr std::uint32_t MAX_VERTICES = 262144;
    /// The mode a new drawer starts in.
    static constexpr int INITIAL_MODE = 0x1809;
    /// The mode the world sets: wireframes and each object's frame axes.
    static constexpr int WORLD_MODE = btIDebugDraw::DBG_DrawWireframe | btIDebugDraw::DBG_DrawFrames;

    /// One end of a line, as it lies in the vertex buffer (24 bytes).
    struct LineVertex {
        glm::vec3 position;
        glm::vec3 color;
    };

    /// Registers for WindowFullscreenChanged when an event manager exists. No GL yet.
    GLDebugDrawer();
    /// Deletes the vertex buffer and vertex array and drops the collected lines.
    ~GLDebugDrawer() override;
    GLDebugDrawer(const GLDebugDrawer&) = delete; // owns GL names, observed by address
    GLDebugDrawer& operator=(const GLDebugDrawer&) = delete;

    /**
     * @brief Allocates the vertex buffer at MAX_VERTICES x 24 bytes (white vertices at the
     * origin, GL_DYNAMIC_DRAW) and builds the vertex array. Nothing when the buffer exists.
     */
    void createBuffer();
    /// Deletes the vertex buffer and vertex array while the context that made them is still
    /// there; the next draw creates them again.
    void releaseBuffer();

    /**
     * @brief Writes the collected vertices into the buffer with one glBufferSubData, draws them
     * as GL_LINES with the current program and forgets them, so the next frame starts empty.
     * Creates the buffer first if needed. Nothing is uploaded or drawn when no line came in.
     * @return the number of vertices drawn.
     */
    std::size_t drawCollected();

    /// WindowFullscreenChanged: the context is new, so the vertex array is built again.
    void onEvent(const Event& e) override;

    using btIDebugDraw::drawLine;
    /// Keeps the line unless MAX_VERTICES vertices are already waiting; then it is dropped.
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { m_DebugMode = mode; }
    [[nodiscard]] int getDebugMode() const override { return m_DebugMode; }

    [[nodiscard]] const std::vector<LineVertex>& vertices() const { return m_Vertices; }
    [[nodiscard]] std::uint32_t vertexBuffer() const { return m_VertexBuffer; }
    /// 0 without vertex arrays (before GL 3.0) or before `createBuffer`.
    [[nodiscard]] std::uint32_t vertexArray() const { return m_VAO; }

private:
    void buildVertexArray();
    void deleteVertexArray();

    int m_DebugMode = INITIAL_MODE;
    std::uint32_t m_VAO = 0;
    std::uint32_t m_VertexBuffer = 0;
    std::vector<LineVertex> m_Vertices;
    bool m_Registered = false;
};

} // namespace Engine::epriv
