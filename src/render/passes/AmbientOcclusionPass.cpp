/*
 * Computes occlusion in small targets owned by the pass, then writes it at window size into the
 * frame's `Misc` alpha. `draw` first settles everything that can fail (triangle, programs,
 * targets), then runs the four draws in order, each reading what the previous one wrote. Programs
 * are built lazily by `programOf` and kept until the depth mode or sample count they were
 * assembled for changes. `m_Last` tracks which of the two occlusion targets holds the newest
 * result, across the blur, the upsample and the `occlusion()` accessor.
 */
#include "render/passes/AmbientOcclusionPass.h"

#include "ecs/ComponentCamera.h"
#include "gl/GLStateCache.h"
#include "gl/UniformSetters.h"
#include "render/BuiltinResources.h"
#include "render/GBuffer.h"
#include "render/PostProcessSettings.h"
#include "render/Renderer.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/passes/FrameContext.h"
#include "render/passes/SSAOPass.h"
#include "render/passes/ScreenPass.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine::epriv {

namespace {

/// The occlusion reaches this far from each pixel, as a fraction of the window's width and
/// height, for each unit of `SSAOSettings::radius` (the full-size estimator's reach).
float radiusFraction(float radius) { return radius * static_cast<float>(BuiltinResources::SSAO_NOISE_SIZE) / 100.0f; }

} // namespace

AmbientOcclusionPass::AmbientOcclusionPass() = default;

AmbientOcclusionPass::~AmbientOcclusionPass() { reset(); }

// Rounds up so that a partial block at the right or top edge still gets a texel: 1081 pixels with
// divisor 2 give (1081 + 1) / 2 = 541. A divisor below 1 counts as 1, and a size of 0 gives 1, so
// a target never has an empty side.
unsigned AmbientOcclusionPass::reducedSize(unsigned size, int divisor) {
    const unsigned d = static_cast<unsigned>(std::max(divisor, 1));
    return std::max((size + d - 1) / d, 1u);
}

void AmbientOcclusionPass::reset() {
    for (Program* p : {&m_DepthProgram, &m_OcclusionProgram, &m_BlurProgram, &m_UpsampleProgram}) {
        p->program.reset();
        p->fragment.reset();
    }
    m_ViewDepth.release();
    for (EffectTarget& t : m_Occlusion) t.release();
    // `draw` clamps its sample count to at least 1, so 0 never matches and the next draw takes the
    // rebuild path.
    m_Samples = 0;
}

// Programs, textures and `m_Samples` are left as they are; only the framebuffers are dropped here.
void AmbientOcclusionPass::onContextCreated() {
    m_ViewDepth.resetFramebuffer();
    for (EffectTarget& t : m_Occlusion) t.resetFramebuffer();
}

// `parameter` is read only when the slot is empty, so a caller whose parameter changed must empty
// the slot first, as `draw` does. The sources are plain function pointers, which is why the
// lambdas passed in capture nothing.
ShaderP* AmbientOcclusionPass::programOf(Renderer& renderer, Program& slot, const char* name,
                                         std::string (*source)(int), int parameter) {
    // Built once: a steady frame assembles no source and names no program (no heap block).
    if (slot.program == nullptr) {
        slot.fragment = std::make_unique<Shader>(source(parameter), ShaderType::Fragment, false);
        slot.program = std::make_unique<ShaderP>(name, renderer.shaders()[0], *slot.fragment);
    }
    // A program that failed to compile stays in its slot: each later call returns null without
    // compiling again, until the slot is reset.
    return slot.program->isCompiled() ? slot.program.get() : nullptr;
}

bool AmbientOcclusionPass::draw(FrameContext& frame, const ComponentCamera& lens, const SSAOSettings& settings,
                                const DepthDecoding& depth) {
    Renderer& renderer = frame.renderer;
    GLStateCache& cache = frame.cache;
    GBuffer& gbuffer = frame.gbuffer;
    const unsigned width = frame.width;
    const unsigned height = frame.height;
    FullscreenTriangle* triangle = renderer.screenTriangle();
    if (triangle == nullptr) return false;
    // The same lower bound as in `reducedSize`, so the `Divisor` the shaders receive agrees with
    // the size of the targets.
    const int divisor = std::max(settings.resolutionDivisor, 1);
    const int samples = std::clamp(settings.samples, 1, SSAOSettings::MAX_SAMPLES);
    // Only the depth and upsample programs decode the depth buffer, so the occlusion and blur
    // programs survive a change of depth mode.
    if (depth.reversedZ != m_ReversedZ) {
        for (Program* p : {&m_DepthProgram, &m_UpsampleProgram}) {
            p->program.reset();
            p->fragment.reset();
        }
        m_ReversedZ = depth.reversedZ;
    }
    if (samples != m_Samples) {
        m_OcclusionProgram.program.reset();
        m_OcclusionProgram.fragment.reset();
        m_Samples = samples;
    }
    const int reversed = m_ReversedZ ? 1 : 0;
    ShaderP* depthProgram = programOf(
        renderer, m_DepthProgram, "SSAO_View_Depth", [](int r) { return shaders::assembleOcclusionDepthFragment(r != 0); },
        reversed);
    ShaderP* occlusionProgram = programOf(renderer, m_OcclusionProgram, "SSAO_Occlusion",
                                          [](int n) { return shaders::assembleOcclusionFragment(n); }, samples);
    ShaderP* blurProgram = programOf(renderer, m_BlurProgram, "SSAO_Blur",
                                     [](int) { return shaders::assembleOcclusionBlurFragment(); }, 0);
    ShaderP* upsampleProgram = programOf(
        renderer, m_UpsampleProgram, "SSAO_Upsample",
        [](int r) { return shaders::assembleOcclusionUpsampleFragment(r != 0); }, reversed);
    // Checked before anything is drawn, so a false return leaves `Misc` untouched. The target
    // checks below keep the same promise.
    if (!depthProgram || !occlusionProgram || !blurProgram || !upsampleProgram) return false;

    const unsigned w = reducedSize(width, divisor);
    const unsigned h = reducedSize(height, divisor);
    if (!m_ViewDepth.ensure(cache, w, h, GL_R32F, GL_NEAREST)) return false;
    for (EffectTarget& t : m_Occlusion)
        if (!t.ensure(cache, w, h, GL_RG16F, GL_NEAREST)) return false;
    const std::uint32_t depthTexture = gbuffer.getTexture(GBufferType::Depth).address();
    const std::uint32_t normalTexture = gbuffer.getTexture(GBufferType::Normal).address();

    // The reduced-size draws: opaque, every channel, no depth or stencil test.
    cache.apply(screenState(CHANNELS_RGBA));

    // 1. View depths.
    m_ViewDepth.bind(cache);
    depthProgram->bind();
    cache.bindTextureUnit(0, GL_TEXTURE_2D, depthTexture);
    sendUniform1i("gDepthMap", 0);
    sendUniform1i("Divisor", divisor);
    sendUniform2f("DepthDecode", depth.constants.x, depth.constants.y);
    drawFullscreenTriangle(cache, *triangle, w, h);

    // 2. Occlusion. A view position is (origin + slope * w, -w) along the ray of its pixel.
    const glm::mat4& p = lens.projectionMatrix;
    // The bottom-right element is 0 for a perspective matrix and 1 for an orthographic one. With w
    // = -z, perspective gives x = w * (ndc + p[2][0]) / p[0][0], all slope and no origin;
    // orthographic gives x = (ndc - p[3][0]) / p[0][0], all origin and no slope. Each vector holds
    // the constant part in xy and the factor of ndc in zw, so off-centre projections work too.
    const bool perspective = p[3][3] == 0.0f;
    const glm::vec4 rayOrigin =
        perspective ? glm::vec4(0.0f) : glm::vec4(-p[3][0] / p[0][0], -p[3][1] / p[1][1], 1.0f / p[0][0], 1.0f / p[1][1]);
    const glm::vec4 raySlope =
        perspective ? glm::vec4(p[2][0] / p[0][0], p[2][1] / p[1][1], 1.0f / p[0][0], 1.0f / p[1][1]) : glm::vec4(0.0f);
    const float reach = radiusFraction(settings.radius);
    m_Occlusion[0].bind(cache);
    occlusionProgram->bind();
    cache.bindTextureUnit(0, GL_TEXTURE_2D, normalTexture);
    cache.bindTextureUnit(1, GL_TEXTURE_2D, m_ViewDepth.texture());
    sendUniform1i("gNormalMap", 0);
    sendUniform1i("ViewDepth", 1);
    sendUniformMatrix4("View", lens.viewMatrixNoTranslation);
    sendUniform4f("RayOrigin", rayOrigin);
    sendUniform4f("RaySlope", raySlope);
    sendUniform4f("SSAOInfo", glm::vec4(settings.radius, settings.intensity, settings.bias, settings.scale));
    // The reach is a fraction of the screen, scaled here to occlusion texels: a fraction of 0.02
    // on a 960 texel wide target is 19.2 texels, and half that at twice the divisor.
    sendUniform2f("Radius", reach * static_cast<float>(w), reach * static_cast<float>(h));
    sendUniform2f("WindowSize", static_cast<float>(width), static_cast<float>(height));
    sendUniform1i("Divisor", divisor);
    drawFullscreenTriangle(cache, *triangle, w, h);
    m_Last = 0;

    // 3. Blur rounds, ping-ponging between the two occlusion targets.
    if (settings.blurEnabled) {
        blurProgram->bind();
        sendUniform1i("Source", 0);
        for (int i = 0; i < settings.blurPasses; ++i) {
            for (const glm::ivec2& direction : {glm::ivec2(1, 0), glm::ivec2(0, 1)}) {
                // Writes to the target that is not being read, since sampling a texture while
                // rendering into it is undefined in GL. Each round swaps twice, so a complete
                // round ends with the result back in target 0.
                m_Occlusion[1 - m_Last].bind(cache);
                cache.bindTextureUnit(0, GL_TEXTURE_2D, m_Occlusion[m_Last].texture());
                sendUniform2i("Direction", direction.x, direction.y);
                drawFullscreenTriangle(cache, *triangle, w, h);
                m_Last = 1 - m_Last;
            }
        }
    }

    // 4. Upsample into the alpha of Misc. The full-size blur's weights summed to
    // strength x 2.1872 per direction: that gain stays part of the look.
    const float gain =
        settings.blurEnabled ? std::pow(settings.blurStrength * 2.1872f, 2.0f * static_cast<float>(settings.blurPasses)) : 1.0f;
    beginPass(frame, SSAOPass::upsample);
    upsampleProgram->bind();
    bindPassInputs(frame, SSAOPass::upsample.inputs);
    // This texture belongs to the pass, so it is bound by hand beside the declared inputs.
    cache.bindTextureUnit(1, GL_TEXTURE_2D, m_Occlusion[m_Last].texture());
    sendUniform1i("Divisor", divisor);
    sendUniform1f("Gain", gain);
    sendUniform2f("DepthDecode", depth.constants.x, depth.constants.y);
    drawFullscreenTriangle(cache, *triangle, width, height);
    return true;
}

} // namespace Engine::epriv
