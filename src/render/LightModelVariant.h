#pragma once
// LightModelVariant: the per-light program with its reflectance models fixed. The general light
// program picks each pixel's diffuse and specular model from the material list, and a CPU
// rasteriser runs every model's branch for every pixel. When all materials agree on one pair of
// models, this variant (the same source with both models as constants, so the compiler drops the
// other branches) shades the same picture for a fraction of the work. Main thread only; the GL
// context must be current when `select` builds a program and when the variant is destroyed.

#include <glm/vec4.hpp>

#include <memory>
#include <vector>

namespace Engine {

class Shader;
class ShaderP;

class LightModelVariant {
public:
    LightModelVariant();
    ~LightModelVariant();
    LightModelVariant(const LightModelVariant&) = delete; // owns a GL program
    LightModelVariant& operator=(const LightModelVariant&) = delete;

    /**
     * @brief The program to shade lights with for `materials` (entries laid out as
     *        `Material::materialList`: models in .b (specular) and .a (diffuse)).
     * @return a program with both models fixed when every entry uses the same pair, building it
     *         the first time that pair is seen; otherwise, or when the variant fails to link,
     *         `general`.
     * @param vertex the light volumes' vertex stage, shared with `general`.
     */
    ShaderP& select(const std::vector<glm::vec4>& materials, ShaderP& general, Shader& vertex);

    /// Drops the built program (for example before the context it lives in goes away).
    void reset();

    /// The program currently held, if any (for tests).
    [[nodiscard]] const ShaderP* program() const { return m_Program.get(); }

private:
    std::unique_ptr<Shader> m_Fragment;
    std::unique_ptr<ShaderP> m_Program;
    float m_Diffuse = -1.0f;
    float m_Specular = -1.0f;
};

} // namespace Engine
