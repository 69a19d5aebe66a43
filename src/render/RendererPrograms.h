#pragma once
// RendererPrograms: the renderer's program table: the 38 built-in shader stages, the "Deferred"
// and "Forward" geometry programs, the 26 programs of the frame's passes, and the variants made
// from them (the geometry program relinked for the material inputs and bones in use, the light
// program with fixed reflectance models). Main thread only; the GL context must be current for
// `create`, `release`, the variant updates and destruction.

#include "render/GeometryProgramInputs.h"
#include "render/LightModelVariant.h"
#include "render/ShaderSourceOverrides.h"
#include "render/shaders/ShaderLibrary.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {
class Scene;
class Shader;
class ShaderP;
} // namespace Engine

namespace Engine::epriv {

/// Indices of the program list.
enum class RendererProgram : std::uint32_t {
    BulletPhysics = 0,
    DeferredHUD,
    DeferredGodsRays,
    DeferredBlur,
    DeferredBlurSSAO,
    DeferredHDR,
    DeferredSSAO,
    DeferredDOF,
    DeferredBloom,
    DeferredFinal,
    DeferredFXAA,
    DeferredSkybox,
    DeferredSkyboxFake,
    CopyDepth,
    DeferredLight,
    DeferredLightOptimized,
    DeferredLightGI,
    CubemapConvolude,
    CubemapPrefilterEnv,
    BRDFPrecomputeCookTorrance,
    GreyscaleFrag,
    StencilPass,
    DeferredSMAA1,
    DeferredSMAA2,
    DeferredSMAA3,
    DeferredSMAA4,
};
inline constexpr std::uint32_t RENDERER_PROGRAM_COUNT = 26;
inline constexpr std::uint32_t RENDERER_SHADER_COUNT = 38;

class RendererPrograms final {
public:
    RendererPrograms();
    /// Deletes every program (see `release`).
    ~RendererPrograms();
    RendererPrograms(const RendererPrograms&) = delete; // owns GL programs
    RendererPrograms& operator=(const RendererPrograms&) = delete;

    /// Converts and compiles the stages, links every program (each printing its load line), makes
    /// "Deferred" the default program of mesh instances and gives every sampler of the geometry
    /// programs its unit.
    void create();
    /// Deletes every program and variant; "Deferred" stops being the instances' default.
    void release();
    /// Stage sources to take from a folder where it has a file of the stage's name; before `create`.
    void setSourceOverrides(ShaderSourceOverrides overrides) { m_Overrides = std::move(overrides); }
    /**
     * @brief Rebuilds the programs of every stage whose replacement file appeared, changed or
     * went since the last call. A stage that does not convert or compile keeps its programs and
     * prints one line naming the file, with the compiler's log; a program that does not link
     * keeps its previous GL program. Returns the number of stages every program of which took
     * the new text.
     */
    std::size_t reloadChangedSources();

    /// "Deferred", the default program of every mesh instance; null before `create`.
    [[nodiscard]] ShaderP* deferred() const { return m_Deferred.get(); }
    /// "Forward"; null before `create`.
    [[nodiscard]] ShaderP* forward() const { return m_Forward.get(); }
    /// An entry of the program list; null before `create`.
    [[nodiscard]] ShaderP* program(RendererProgram which) const;
    /// The final pass with the HDR pass's tone mapping run in it, for frames without depth of
    /// field; null before `create`, when it did not link, and while final.frag or hdr.frag is
    /// replaced (it is made from their built-in texts: the frame then runs the two passes, so
    /// that the replacement shows).
    [[nodiscard]] ShaderP* composedFinal() const;
    /// The composed final program compiled for `variant` (built the first time it is asked for);
    /// `composedFinal()` when that did not compile; null when `composedFinal()` is.
    [[nodiscard]] ShaderP* composedFinal(const shaders::ComposedFinalVariant& variant);
    /// Whether light.frag or light.vert is replaced: the tiled light shading is made from the
    /// built-in light code, so the lights are then shaded with their volumes, which use the stage.
    [[nodiscard]] bool lightStagesReplaced() const;
    [[nodiscard]] const std::vector<std::unique_ptr<ShaderP>>& programs() const { return m_Programs; }
    [[nodiscard]] std::vector<Shader>& shaders() { return m_Shaders; }

    /// The program the lighting pass shades lights with for the current material list: the
    /// variant with its reflectance models fixed when all materials share them, else
    /// DeferredLight. Builds the variant the first time; null before `create`.
    [[nodiscard]] ShaderP* lightProgram();
    /// Whether the shader folder replaces built-in stage `stage` (see ShaderSourceOverrides).
    [[nodiscard]] bool stageReplaced(shaders::BuiltinShader stage) const {
        return m_Overrides.replaced(static_cast<std::size_t>(stage));
    }
    /// The inputs the geometry program reads (bit i for MaterialComponentType i, and
    /// GeometryProgramInputs::SKINNING for bones).
    [[nodiscard]] std::uint32_t geometryInputs() const { return m_GeometryInputs.inputs(); }
    /// Relinks "Deferred" for the material inputs and skeletons of `scene` when they changed, and
    /// gives its samplers their units again; true when it did (the program lost its uniform values).
    bool updateGeometryInputs(const Scene& scene);

private:
    std::vector<Shader> m_Shaders;
    std::unique_ptr<ShaderP> m_Deferred;
    std::unique_ptr<ShaderP> m_Forward;
    std::vector<std::unique_ptr<ShaderP>> m_Programs;
    std::unique_ptr<Shader> m_ComposedFinalFragment;
    std::unique_ptr<ShaderP> m_ComposedFinal;
    struct ComposedFinalProgram {
        shaders::ComposedFinalVariant key;
        std::unique_ptr<Shader> fragment;
        std::unique_ptr<ShaderP> program;
    };
    std::vector<ComposedFinalProgram> m_ComposedFinalVariants;
    LightModelVariant m_LightVariant;
    GeometryProgramInputs m_GeometryInputs;
    ShaderSourceOverrides m_Overrides;
};

} // namespace Engine::epriv
