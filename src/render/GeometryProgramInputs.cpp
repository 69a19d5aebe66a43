/*
 * Walks the scene's render graph to build a bit mask of what the drawn materials and meshes need,
 * then regenerates shader text and relinks the program on the first effective update and whenever
 * the mask grows. Each update merges the current need into the mask kept between calls, and an
 * unchanged mask ends the call before any shader work. A reset makes the next update start from
 * the scene's need alone.
 */
#include "render/GeometryProgramInputs.h"

#include "ecs/RenderGraph.h"
#include "ecs/Scene.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Mesh.h"

#include <string>

namespace Engine {

static_assert(MATERIAL_COMPONENT_COUNT == 10, "the geometry fragment has one switch per material component type");

std::uint32_t GeometryProgramInputs::inputsInUse(const Scene& scene, const ShaderP& program) {
    std::uint32_t inputs = 0;
    for (unsigned stage = 0; stage < Scene::RENDER_STAGE_COUNT; ++stage)
        for (const auto& shaderNode : scene.renderGraph(stage)) {
            if (shaderNode->program != &program) continue;
            for (const auto& materialNode : shaderNode->materialNodes) {
                if (const Material* material = materialNode->material) {
                    // Slot i sets bit i: components in slots 0 and 3 give 0b1001.
                    for (std::uint32_t slot = 0; slot < MATERIAL_COMPONENT_COUNT; ++slot)
                        if (material->getComponent(static_cast<MaterialComponentType>(slot)) != nullptr)
                            inputs |= 1u << slot;
                }
                // A mesh that is still loading has no skeleton yet: it brings the bones in with
                // the first frame that finds it loaded, before that frame draws it.
                for (const auto& meshNode : materialNode->meshNodes)
                    if (meshNode->mesh != nullptr && meshNode->mesh->getSkeleton() != nullptr) inputs |= SKINNING;
            }
        }
    return inputs;
}

bool GeometryProgramInputs::update(const Scene& scene, ShaderP& program, std::uint32_t specialisable) {
    specialisable &= ALL;
    if (specialisable == 0) return false;
    // What may not be specialised counts as used: its stage keeps its own text.
    const std::uint32_t used = inputsInUse(scene, program) | (ALL & ~specialisable);
    // After a reset m_Inputs is ALL, so merging it on the first call would compile nothing out.
    // Later, 0b0011 held and 0b0101 in use give 0b0111.
    const std::uint32_t wanted = m_Specialised ? (m_Inputs | used) : used;
    if (m_Specialised && wanted == m_Inputs) return false;
    m_Inputs = wanted;
    m_Specialised = true;
    if ((specialisable & MATERIAL_INPUTS) != 0)
        program.fragmentStage().setCode(epriv::shaders::assembleGeometryFragment(wanted & MATERIAL_INPUTS));
    if ((specialisable & SKINNING) == 0) {
        program.relink();
        return true;
    }
    Shader& vertex = program.vertexStage();
    // Copy before setCode replaces the text; restoring it before relink would link the full text
    // instead.
    std::string own = vertex.code();
    vertex.setCode(epriv::shaders::assembleGeometryVertex((wanted & SKINNING) != 0));
    program.relink();
    vertex.setCode(std::move(own));
    return true;
}

void GeometryProgramInputs::reset() {
    m_Inputs = ALL;
    m_Specialised = false;
}

} // namespace Engine
