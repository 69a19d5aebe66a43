#pragma once
// Drawing a render graph's shader node: the geometry and forward stages of the frame walk each
// scene graph through this.

#include <glm/vec3.hpp>

namespace Engine {
class ShaderP;
}

namespace Engine::epriv {

struct RenderGraphShaderNode;
class InstanceBuffer;

/// Whether `program` can draw instanced: the context has instanced arrays with fixed attribute
/// locations (OpenGL 3.3 and GLSL 330) and the program reads the per-instance records (it has
/// the "InstancedDraw" switch of the geometry vertex source).
[[nodiscard]] bool drawsInstanced(const ShaderP& program);

/**
 * @brief Prepares `node` for instanced drawing (see `RenderGraphShaderNode::prepareInstances`)
 * with the model matrices relative to `origin`, when its program can draw instanced; otherwise
 * leaves it unprepared, to be drawn one instance at a time.
 */
void prepareRenderGraphNode(RenderGraphShaderNode& node, const glm::vec3& origin);

/**
 * @brief Draws every instance of `node` that passed culling: binds the program, each material with
 * meshes and each mesh with instances once. A mesh node prepared since its last draw is drawn
 * from its steps when `instances` is given: each run of plain instances in one instanced call
 * reading its records from `instances`, each other instance on its own. Unprepared nodes run each
 * instance's bind and unbind functors around its draw. An instance that made another program or
 * material current is followed by this node's own again. Material unbind functors are not run.
 */
void drawRenderGraphNode(RenderGraphShaderNode& node, InstanceBuffer* instances = nullptr);

} // namespace Engine::epriv
