#pragma once
// GeometryProgramInputs: keeps the geometry program reading only the material inputs (normal,
// glow, specular, AO, metalness and smoothness maps, reflection, refraction, parallax) that a
// material drawn with it has. The program tests each input per pixel, and a CPU rasteriser runs
// every such branch, texture reads included, for every pixel whatever the material; compiling
// out what no material uses is most of the geometry pass's cost on such a machine. Inputs are
// only ever added: a scene that stops using one keeps the program as it is, so the program is
// relinked at most once per input. Main thread only, with the GL context current.

#include <cstdint>

namespace Engine {

class Scene;
class ShaderP;

class GeometryProgramInputs {
public:
    /// Every input: what the program built from the full source reads.
    static constexpr std::uint32_t ALL = (1u << 10) - 1u;

    /**
     * @brief Relinks `program` (built from the geometry fragment) when `scene` draws with it a
     *        material having an input the program was last linked without; the first call
     *        after `reset` relinks it for exactly the inputs in use.
     * @return true when the program was relinked: its sampler units must be assigned again.
     */
    bool update(const Scene& scene, ShaderP& program);

    /// Back to the full program's inputs (after the program was rebuilt from the full source).
    void reset();

    /// The inputs the program reads (bit i for MaterialComponentType i).
    [[nodiscard]] std::uint32_t inputs() const { return m_Inputs; }

    /// The inputs of the materials `scene` draws with `program`.
    [[nodiscard]] static std::uint32_t inputsInUse(const Scene& scene, const ShaderP& program);

private:
    std::uint32_t m_Inputs = ALL;
    bool m_Specialised = false;
};

} // namespace Engine
