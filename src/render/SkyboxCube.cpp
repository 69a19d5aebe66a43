#include "render/SkyboxCube.h"

#include <GL/glew.h>

#include <array>
#include <utility>

namespace Engine::epriv {

namespace {

// Two triangles per face, counter-clockwise when seen from inside the cube.
std::vector<ScreenMesh::Vertex> insideFacingCorners() {
    struct Face {
        std::array<float, 3> normal, u, v; // outward normal and two axes spanning the face
    };
    constexpr std::array<Face, 6> faces{{
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    }};
    std::vector<ScreenMesh::Vertex> corners;
    corners.reserve(36);
    for (const Face& f : faces) {
        const auto corner = [&f](float a, float b) {
            ScreenMesh::Vertex vertex{};
            for (int i = 0; i < 3; ++i) vertex.position[i] = f.normal[i] + a * f.u[i] + b * f.v[i];
            return vertex;
        };
        // Seen from inside, a triangle is counter-clockwise when its right-hand normal points
        // back into the cube, against the face's outward normal.
        const float uxv[3] = {f.u[1] * f.v[2] - f.u[2] * f.v[1], f.u[2] * f.v[0] - f.u[0] * f.v[2],
                              f.u[0] * f.v[1] - f.u[1] * f.v[0]};
        const bool outward = uxv[0] * f.normal[0] + uxv[1] * f.normal[1] + uxv[2] * f.normal[2] > 0.0f;
        const float s = outward ? -1.0f : 1.0f; // mirrors u when (u, v) would face outward
        for (const auto& [a, b] : std::array<std::pair<float, float>, 6>{
                 {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}})
            corners.push_back(corner(s * a, b));
    }
    return corners;
}

std::vector<std::uint16_t> sequence(std::uint16_t count) {
    std::vector<std::uint16_t> indices(count);
    for (std::uint16_t i = 0; i < count; ++i) indices[i] = i;
    return indices;
}

} // namespace

SkyboxCube::SkyboxCube() : ScreenMesh(insideFacingCorners(), sequence(36), GL_TRIANGLES) {}

} // namespace Engine::epriv
