#pragma once
// ScreenMesh: a small fixed mesh in normalised device coordinates, the shared machinery of the
// full-screen triangle and quad. Attribute 0 is the position (3 floats), attribute 1 the uv
// (2 floats), interleaved with a stride of 20 bytes; indices are 16-bit. Its vertex array is
// rebuilt when the window re-creates its context (WindowFullscreenChanged), because contexts do
// not share vertex arrays.
//
// Main thread only; the GL context must be current.

#include "core/Event.h"

#include <cstdint>
#include <vector>

namespace Engine::epriv {

class ScreenMesh : public EventObserver {
public:
    struct Vertex {
        float position[3];
        float uv[2];
    };

    ~ScreenMesh() override;
    ScreenMesh(const ScreenMesh&) = delete; // owns GL buffers, observed by address
    ScreenMesh& operator=(const ScreenMesh&) = delete;

    /// Draws the mesh with the current program.
    void render();
    void onEvent(const Event& e) override;

    [[nodiscard]] const std::vector<Vertex>& vertices() const { return m_Vertices; }
    [[nodiscard]] const std::vector<std::uint16_t>& indices() const { return m_Indices; }
    [[nodiscard]] std::uint32_t vertexArray() const { return m_VAO; }

protected:
    /// Uploads the vertices and indices; `drawMode` is the GL primitive they are drawn as.
    ScreenMesh(std::vector<Vertex> vertices, std::vector<std::uint16_t> indices, std::uint32_t drawMode);

private:
    void buildVertexArray();

    std::vector<Vertex> m_Vertices;
    std::vector<std::uint16_t> m_Indices;
    std::uint32_t m_DrawMode;
    std::uint32_t m_VertexBuffer = 0;
    std::uint32_t m_IndexBuffer = 0;
    std::uint32_t m_VAO = 0;
    bool m_Registered = false;
};

} // namespace Engine::epriv
