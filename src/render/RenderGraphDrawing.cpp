#include "render/RenderGraphDrawing.h"

#include "core/EngineGlobals.h"
#include "ecs/MeshInstance.h"
#include "ecs/RenderGraph.h"
#include "render/RenderManager.h"
#include "render/ShaderP.h"
#include "resources/Material.h"
#include "resources/Mesh.h"

namespace Engine::epriv {

void drawRenderGraphNode(const RenderGraphShaderNode& node) {
    RenderManager* manager = Core::renderManager;
    ShaderP* program = node.program;
    program->bind();
    for (const auto& materialNode : node.materialNodes) {
        if (materialNode->meshNodes.empty()) continue;
        Material* material = materialNode->material;
        if (material != nullptr) material->bind();
        for (const auto& meshNode : materialNode->meshNodes) {
            if (meshNode->instances.empty()) continue;
            Mesh& mesh = *meshNode->mesh;
            mesh.bind();
            for (MeshInstance* instance : meshNode->instances) {
                if (!instance->passedRenderCheck) continue;
                instance->bind();
                mesh.draw();
                instance->unbind();
            }
            // An instance functor may have switched program or material for its own draw.
            if (manager != nullptr && manager->currentShaderProgram() != program) program->bind();
            if (material != nullptr && Material::current() != material) material->bind();
            mesh.unbind();
        }
    }
}

} // namespace Engine::epriv
