#pragma once
// AmbientOcclusionPass: screen-space ambient occlusion below the window's resolution, at the
// cost a software rasteriser can carry. Four small draws:
//   1. the view depth of each occlusion texel (one window pixel of each block of
//      `SSAOSettings::resolutionDivisor` pixels a side), written once into an R32F target;
//   2. the occlusion of each texel from `SSAOSettings::samples` reads of that depth over a small
//      kernel that turns from pixel to pixel over a 4 x 4 pattern (RG16F: occlusion, depth);
//   3. `SSAOSettings::blurPasses` rounds of a depth-aware five-tap blur, across then down;
//   4. the depth-aware upsample to the window's pixels, into the alpha of the target the frame
//      binds (the G-buffer's `Misc`, whose god-ray alpha the god-ray pass has consumed), where
//      the lighting passes read it.
// The occlusion program is compiled for the sample count (its kernel a constant table), the
// depth programs for the frame's depth mode. Every read is a texelFetch at a texel centre.
//
// Owns its programs and targets; main thread only, the GL context current for `draw`, `reset`
// and destruction.

#include "render/EffectTarget.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>

class ComponentCamera;

namespace Engine {
struct SSAOSettings;
class Shader;
class ShaderP;
} // namespace Engine

namespace Engine::epriv {

class GLStateCache;
class Renderer;
struct FrameContext;

/// How depth-buffer values turn into view depths: the mode and its two constants.
struct DepthDecoding {
    bool reversedZ = false;
    glm::vec2 constants{0.0f};
};

/// The depth decoding of the frame's depth buffer for `lens`'s planes.
[[nodiscard]] DepthDecoding depthDecodingOf(const ComponentCamera& lens);

class AmbientOcclusionPass final {
public:
    AmbientOcclusionPass();
    ~AmbientOcclusionPass();
    AmbientOcclusionPass(const AmbientOcclusionPass&) = delete; // owns GL objects
    AmbientOcclusionPass& operator=(const AmbientOcclusionPass&) = delete;

    /// The occlusion target's size for a window side of `size` pixels (at least 1).
    [[nodiscard]] static unsigned reducedSize(unsigned size, int divisor);

    /**
     * @brief Draws steps 1 to 3 into the pass's own targets, then begins SSAOPass::upsample
     * (the alpha of the frame's `Misc`) and draws step 4 into it.
     * @return false when a program or target is missing (nothing was written into `Misc`).
     */
    bool draw(FrameContext& frame, const ComponentCamera& lens, const SSAOSettings& settings, const DepthDecoding& depth);

    /// Deletes programs and targets.
    void reset();
    /// A new context: framebuffers are made again at the next draw.
    void onContextCreated();

    /// The target of step 2 or 3 that the upsample read last (RG16F: occlusion, view depth).
    [[nodiscard]] const EffectTarget& occlusion() const { return m_Occlusion[m_Last]; }
    /// The view depths of step 1 (R32F).
    [[nodiscard]] const EffectTarget& viewDepth() const { return m_ViewDepth; }

private:
    struct Program {
        std::unique_ptr<Shader> fragment;
        std::unique_ptr<ShaderP> program;
    };
    /// Builds `slot` from `source` unless it holds a program already.
    ShaderP* programOf(Renderer& renderer, Program& slot, const char* name, std::string (*source)(int), int parameter);

    Program m_DepthProgram;
    Program m_OcclusionProgram;
    Program m_BlurProgram;
    Program m_UpsampleProgram;
    bool m_ReversedZ = false;
    int m_Samples = 0;
    EffectTarget m_ViewDepth;
    EffectTarget m_Occlusion[2];
    unsigned m_Last = 0;
};

} // namespace Engine::epriv
