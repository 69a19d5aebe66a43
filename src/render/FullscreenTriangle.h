#pragma once
// FullscreenTriangle: one triangle that covers the [-1, 1] square (uv 0 to 1 across it), drawn by
// every full-screen pass.

#include "render/ScreenMesh.h"

namespace Engine::epriv {

class FullscreenTriangle final : public ScreenMesh {
public:
    FullscreenTriangle();
};

} // namespace Engine::epriv
