#pragma once
// Drawing a render graph's shader node: the geometry and forward stages of the frame walk each
// scene graph through this.

namespace Engine::epriv {

struct RenderGraphShaderNode;

/**
 * @brief Draws every instance of `node` that passed culling: binds the program, each material with
 * meshes and each mesh with instances once, and runs each instance's bind and unbind functors
 * around its draw. An instance that made another program or material current is followed by this
 * node's own again. Material unbind functors are not run.
 */
void drawRenderGraphNode(const RenderGraphShaderNode& node);

} // namespace Engine::epriv
