#pragma once
// FullscreenQuad: the [-1, 1] square as four vertices (uv 0 to 1) with indices 0, 1, 2, 3, drawn
// as a triangle fan (four indices as plain triangles would cover only half of it). The full-screen
// passes draw the FullscreenTriangle instead.

#include "render/ScreenMesh.h"

namespace Engine::epriv {

class FullscreenQuad final : public ScreenMesh {
public:
    FullscreenQuad();
};

} // namespace Engine::epriv
