/*
 * Chooses the program that lights are shaded with by comparing the models of all materials, and
 * holds one specialised program at a time. A new pair of models replaces the held program, so
 * materials that alternate between two pairs cause a rebuild at each change.
 */
#include "render/LightModelVariant.h"

#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/shaders/ShaderLibrary.h"

#include <string>

namespace Engine {

LightModelVariant::LightModelVariant() = default;

LightModelVariant::~LightModelVariant() { reset(); }

void LightModelVariant::reset() {
    // The program refers to the fragment stage: it goes first.
    m_Program.reset();
    m_Fragment.reset();
    m_Diffuse = -1.0f;
    m_Specular = -1.0f;
}

ShaderP& LightModelVariant::select(const std::vector<glm::vec4>& materials, ShaderP& general, Shader& vertex) {
    if (materials.empty()) return general;
    const float specular = materials.front().b;
    const float diffuse = materials.front().a;
    for (const glm::vec4& entry : materials)
        if (entry.b != specular || entry.a != diffuse) return general;

    // The pair is recorded with the build, so later calls with the same pair skip this block, even
    // when the variant failed to compile and `general` is returned each time.
    if (diffuse != m_Diffuse || specular != m_Specular) {
        reset();
        m_Diffuse = diffuse;
        m_Specular = specular;
        m_Fragment = std::make_unique<Shader>(epriv::shaders::assembleLightFragment(diffuse, specular),
                                              ShaderType::Fragment, false);
        const std::string name = "Deferred_Light_Models_" + std::to_string(static_cast<int>(diffuse)) + "_" +
                                 std::to_string(static_cast<int>(specular));
        m_Program = std::make_unique<ShaderP>(name, vertex, *m_Fragment);
    }
    return m_Program->isCompiled() ? *m_Program : general;
}

} // namespace Engine
