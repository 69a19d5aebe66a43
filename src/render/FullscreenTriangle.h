#pragma once
// FullscreenTriangle: one triangle that covers the [-1, 1] square (uv 0 to 1 across it), drawn by
// every full-screen pass. Attribute 0 is the position (3 floats), attribute 1 the uv (2 floats),
// interleaved with a stride of 20 bytes. Its vertex array is rebuilt when the window re-creates
// its context (WindowFullscreenChanged), because contexts do not share vertex arrays.
//
// Main thread only; the GL context must be current.

#include "core/Event.h"

#include <cstdint>
#include <vector>

namespace Engine::epriv {

class FullscreenTriangle final : public EventObserver {
public:
    struct Vertex {
        float position[3];
        float uv[2];
    };

    FullscreenTriangle();
    ~FullscreenTriangle() override;
    FullscreenTriangle(const FullscreenTriangle&) = delete; // owns GL buffers, observed by address
    FullscreenTriangle& operator=(const FullscreenTriangle&) = delete;

    /// Draws the triangle with the current program.
    void render();
    void onEvent(const Event& e) override;

    [[nodiscard]] const std::vector<Vertex>& vertices() const { return m_Vertices; }
    [[nodiscard]] const std::vector<std::uint16_t>& indices() const { return m_Indices; }
    [[nodiscard]] std::uint32_t vertexArray() const { return m_VAO; }

private:
    void buildVertexArray();

    std::vector<Vertex> m_Vertices;
    std::vector<std::uint16_t> m_Indices;
    std::uint32_t m_VertexBuffer = 0;
    std::uint32_t m_IndexBuffer = 0;
    std::uint32_t m_VAO = 0;
    bool m_Registered = false;
};

} // namespace Engine::epriv
