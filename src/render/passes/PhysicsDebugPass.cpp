// The physics world's debug lines, drawn over the finished image.

#include "render/Renderer.h"

namespace Engine::epriv {

void Renderer::physicsDebugPass(Camera&) {}

} // namespace Engine::epriv
