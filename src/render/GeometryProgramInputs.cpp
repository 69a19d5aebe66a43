#include "render/GeometryProgramInputs.h"

#include "ecs/RenderGraph.h"
#include "ecs/Scene.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Material.h"

namespace Engine {

static_assert(GeometryProgramInputs::ALL == (1u << MATERIAL_COMPONENT_COUNT) - 1u,
              "one input bit per material component type");

std::uint32_t GeometryProgramInputs::inputsInUse(const Scene& scene, const ShaderP& program) {
    std::uint32_t inputs = 0;
    for (unsigned stage = 0; stage < Scene::RENDER_STAGE_COUNT; ++stage)
        for (const auto& shaderNode : scene.renderGraph(stage)) {
            if (shaderNode->program != &program) continue;
            for (const auto& materialNode : shaderNode->materialNodes) {
                const Material* material = materialNode->material;
                if (material == nullptr) continue;
                for (std::uint32_t slot = 0; slot < MATERIAL_COMPONENT_COUNT; ++slot)
                    if (material->getComponent(static_cast<MaterialComponentType>(slot)) != nullptr)
                        inputs |= 1u << slot;
            }
        }
    return inputs;
}

bool GeometryProgramInputs::update(const Scene& scene, ShaderP& program) {
    const std::uint32_t used = inputsInUse(scene, program);
    const std::uint32_t wanted = m_Specialised ? (m_Inputs | used) : used;
    if (m_Specialised && wanted == m_Inputs) return false;
    m_Inputs = wanted;
    m_Specialised = true;
    program.fragmentStage().setCode(epriv::shaders::assembleGeometryFragment(wanted));
    program.relink();
    return true;
}

void GeometryProgramInputs::reset() {
    m_Inputs = ALL;
    m_Specialised = false;
}

} // namespace Engine
