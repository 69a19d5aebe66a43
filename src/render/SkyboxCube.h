#pragma once
// SkyboxCube: the 36 corners of the twelve triangles of the cube from -1 to 1, wound to face its
// inside, that the sky is drawn with. Its vertex array follows the window's context like the
// other screen meshes.

#include "render/ScreenMesh.h"

namespace Engine::epriv {

class SkyboxCube final : public ScreenMesh {
public:
    SkyboxCube();
};

} // namespace Engine::epriv
