/*
 * The slanted edge runs along x + y = 3, which leaves the corner (1, 1) inside the triangle.
 */
#include "render/FullscreenTriangle.h"

#include <GL/glew.h>

namespace Engine::epriv {

FullscreenTriangle::FullscreenTriangle()
    : ScreenMesh({{{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f}}, {{4.0f, -1.0f, 0.0f}, {2.5f, 0.0f}},
                  {{-1.0f, 4.0f, 0.0f}, {0.0f, 2.5f}}},
                 {0, 1, 2}, GL_TRIANGLES) {}

} // namespace Engine::epriv
