#pragma once
// GeometryProgramInputs: keeps the geometry program reading only what the meshes and materials
// drawn with it need: the material inputs (normal, glow, specular, AO, metalness and smoothness
// maps, reflection, refraction, parallax) of its materials, and the bone uniforms and arithmetic
// when one of its meshes has a skeleton. The program tests each of them per vertex or per pixel,
// and a CPU rasteriser runs every such branch, texture reads and bone matrices included, whatever
// the material or mesh; compiling out what nothing drawn uses is most of the geometry pass's cost
// on such a machine, and about half of the submission of many small objects. Inputs are only ever
// added: a scene that stops using one keeps the program as it is, so the program is relinked at
// most once per input. Main thread only, with the GL context current.
//
// The vertex stage may be shared with other programs: it is given the variant's text only for
// the relink and gets its own text back afterwards, so that the other programs, and any later
// relink made from the stage, see the full text.

#include "resources/Material.h"

#include <cstdint>

namespace Engine {

class Scene;
class ShaderP;

class GeometryProgramInputs {
public:
    /// The material inputs: bit i for MaterialComponentType i (read by the fragment stage).
    static constexpr std::uint32_t MATERIAL_INPUTS = (1u << MATERIAL_COMPONENT_COUNT) - 1u;
    /// The bones of skinned meshes (read by the vertex stage).
    static constexpr std::uint32_t SKINNING = 1u << MATERIAL_COMPONENT_COUNT;
    /// Every input: what the program built from the full sources reads.
    static constexpr std::uint32_t ALL = MATERIAL_INPUTS | SKINNING;

    /**
     * @brief Relinks `program` (built from the geometry vertex and fragment) when `scene` draws
     *        with it a material or mesh having an input the program was last linked without; the
     *        first call after `reset` relinks it for exactly the inputs in use.
     * @param specialisable the inputs whose stage may be replaced by a variant: MATERIAL_INPUTS
     *        for the fragment, SKINNING for the vertex stage. The others stay read, their stage's
     *        text untouched.
     * @return true when the program was relinked: its sampler units must be assigned again.
     */
    bool update(const Scene& scene, ShaderP& program, std::uint32_t specialisable = ALL);

    /// Back to the full program's inputs (after the program was rebuilt from its stages' text).
    void reset();

    /// The inputs the program reads.
    [[nodiscard]] std::uint32_t inputs() const { return m_Inputs; }

    /// The inputs of the materials and meshes `scene` draws with `program`.
    [[nodiscard]] static std::uint32_t inputsInUse(const Scene& scene, const ShaderP& program);

private:
    std::uint32_t m_Inputs = ALL;
    bool m_Specialised = false;
};

} // namespace Engine
