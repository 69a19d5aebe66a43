// The physics world's debug lines, drawn over the finished image: step 19 of the frame, with
// blending on and no depth test, so every wireframe shows whatever lies in front of it.
// Reads the physics manager's collected lines; writes the bound target; sets "Model" and "VP".

#include "core/EngineGlobals.h"
#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "physics/PhysicsManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"

namespace Engine::epriv {

void Renderer::physicsDebugPass(Camera& camera) {
    PhysicsManager* physics = Core::physicsManager;
    ShaderP* lines = program(RendererProgram::BulletPhysics);
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    if (physics == nullptr || lines == nullptr || lens == nullptr) return;
    lines->bind();
    physics->debugDraw(lens->projectionMatrix * lens->viewMatrix);
}

} // namespace Engine::epriv
