/*
 * Lists the corners counter-clockwise, so the fan splits the square into triangles 0-1-2 and
 * 0-2-3.
 */
#include "render/FullscreenQuad.h"

#include <GL/glew.h>

namespace Engine::epriv {

FullscreenQuad::FullscreenQuad()
    : ScreenMesh({{{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f}}, {{1.0f, -1.0f, 0.0f}, {1.0f, 0.0f}},
                  {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f}}, {{-1.0f, 1.0f, 0.0f}, {0.0f, 1.0f}}},
                 {0, 1, 2, 3}, GL_TRIANGLE_FAN) {}

} // namespace Engine::epriv
