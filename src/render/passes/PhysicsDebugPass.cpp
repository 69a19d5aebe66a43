/*
 * Hands the physics manager's lines to the line program with the camera's combined matrix, and
 * draws nothing when the manager, the program or the camera component is missing.
 */
#include "render/passes/PhysicsDebugPass.h"

#include "core/EngineGlobals.h"
#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "physics/PhysicsManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/passes/FrameContext.h"

namespace Engine::epriv {

void PhysicsDebugPass::draw(FrameContext& frame) {
    PhysicsManager* physics = Core::physicsManager;
    ShaderP* lines = frame.renderer.program(RendererProgram::BulletPhysics);
    const ComponentCamera* lens = frame.camera.getComponent<ComponentCamera>();
    // Begun ahead of the null checks, so the pass's target and state are set even when no line is
    // drawn.
    beginPass(frame, declaration);
    if (physics == nullptr || lines == nullptr || lens == nullptr) return;
    lines->bind();
    physics->debugDraw(lens->projectionMatrix * lens->viewMatrix);
}

} // namespace Engine::epriv
